#include "publisher/crosspromo/ClickTarget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "engine/device/Browser.h"
#include "platform/Platform.h"
#include "publisher/core/utilities/Errors.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/support/AdServer.h"

namespace Mirelo::CrossPromo {
namespace {

using engine::testing::AdServer;
using engine::testing::LoopbackFault;
using namespace std::chrono_literals;

class ClickTargetTest : public ::testing::Test {
protected:
    ClickTargetTest() {
        engine::MainThread::SetMainThread();
        engine::Browser::ClearOpenedUrls();
        target.Initialize();
    }

    // The ad as the connector makes it: tracking addresses only, no web or store address.
    DisplayedAdInfo Ad(std::vector<std::string> clickUrls) {
        DisplayedAdInfo info;
        info.promotedAppId = "com.vandrel.towerstack";
        info.bundleId = "com.vandrel.towerstack";
        info.clickTrackingUrls = std::move(clickUrls);
        info.impressionTrackingUrls = std::vector<std::string>{""};
        return info;
    }
    // False covers two outcomes: the task ended with false, or it did not end successfully, in
    // which case Result is not read. A task still pending after 10 seconds also records a test
    // failure, so a timeout cannot pass for an expected false.
    bool Click(DisplayedAdInfo info) {
        engine::Task<bool> task = target.ExecuteClick(AdUnit::Banner, std::move(info));
        EXPECT_TRUE(engine::testing::DrainUntil([&] { return task.IsCompleted(); }, 10s));
        return task.IsCompletedSuccessfully() && task.Result();
    }

    // Members are destroyed in reverse order, so the target goes first, while the server and the
    // platform still exist.
    platform::ScopedPlatform stand;
    AdServer server;
    ClickTarget target;
};

struct RedirectCase {
    const char* name;
    int status;
    std::string location;  // "{self}" is the tracking address itself
    std::string opened;    // "" when nothing may be opened
    // False even in the rows that open something: an address opened from a redirect does not make
    // the click return true.
    bool result;
};

class ClickRedirectTest : public ClickTargetTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(ClickRedirectTest, OnlyA301Or302ToAnHttpsOrMarketAddressIsOpened) {
    const RedirectCase& c = GetParam();
    const std::string self = server.url("/click/1");
    // The table is built before a server exists, so the loop case carries a marker that becomes
    // the real address here.
    server.ScriptClick(1, c.location == "{self}" ? self : c.location, c.status);
    EXPECT_EQ(Click(Ad({self})), c.result);
    if (c.opened.empty()) {
        EXPECT_TRUE(engine::Browser::openedUrls().empty());
    } else {
        EXPECT_EQ(engine::Browser::openedUrls(), (std::vector<std::string>{c.opened}));
    }
    // A redirect is never followed by the client itself.
    EXPECT_EQ(server.http().RequestCount("/click/1"), 1u);
}

// The first row turns the store's web address into a market: link and keeps its query, id=A&hl=en;
// the second, on another host, passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClickRedirectTest,
    ::testing::Values(
        RedirectCase{"GooglePlayBecomesMarket", 302, "https://play.google.com/store/apps/details?id=A&hl=en",
                     "market://details?id=A&hl=en", false},
        RedirectCase{"OtherWebPageAsItIs", 301, "https://games.example.com/tower?ref=cp",
                     "https://games.example.com/tower?ref=cp", false},
        RedirectCase{"MarketLink", 302, "market://details?id=A", "market://details?id=A", false},
        // Refused: a foreign scheme, plain http (here a loop back to the tracking address),
        // a status that is not 301 or 302, a plain answer. The store path that follows fails
        // for want of a vendor.
        RedirectCase{"ForeignScheme", 302, "intent://scan/#Intent;scheme=zxing;end", "", false},
        RedirectCase{"LoopToItself", 302, "{self}", "", false},
        RedirectCase{"TemporaryRedirect307", 307, "https://play.google.com/store/apps/details?id=A", "", false},
        RedirectCase{"PlainAnswer", 200, "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClickTargetTest, TheFirstOfTwoRedirectsOpensAndTheSecondIsIgnored) {
    // /click/1 keeps the server's own answer, which the expected address below shows to be a
    // redirect to towerstack's page. The second address is still requested, but its id=B does not
    // reach the browser.
    server.ScriptClick(2, "https://play.google.com/store/apps/details?id=B", 302);
    EXPECT_FALSE(Click(Ad({server.url("/click/1"), server.url("/click/2")})));
    EXPECT_EQ(engine::Browser::openedUrls(),
              (std::vector<std::string>{"market://details?id=com.vandrel.towerstack&hl=en"}));
    EXPECT_EQ(server.http().RequestCount("/click/2"), 1u);
}

TEST_F(ClickTargetTest, ALaterClickOfAnAlreadyClickedAdCallsOnlyTheRedirectAddresses) {
    server.http().Route("GET", "/track", engine::testing::LoopbackReply{200, "ok"});
    // The addresses differ in the redirect=true parameter: /track lacks it and gets no request.
    // RequestCount goes by path, so the query does not disturb the count.
    auto info = Ad({server.url("/track"), server.url("/click/1") + "?redirect=true"});
    info.alreadyClicked = true;
    Click(info);
    EXPECT_EQ(server.http().RequestCount("/track"), 0u);
    EXPECT_EQ(server.http().RequestCount("/click/1"), 1u);
}

TEST_F(ClickTargetTest, AWebAddressIsOpenedAfterTheFirstTrackingCallAndCountsAsTheClick) {
    auto info = Ad({server.url("/click/1"), server.url("/click/2")});
    info.webUrl = "https://games.example.com/tower";
    // /click/1 still answers with its default redirect, yet the browser list holds the ad's own
    // address alone, so webUrl wins over the redirect. The zero for /click/2 shows that the next
    // tracking call is dropped.
    EXPECT_TRUE(Click(info));
    EXPECT_EQ(engine::Browser::openedUrls(), (std::vector<std::string>{"https://games.example.com/tower"}));
    EXPECT_EQ(server.http().RequestCount("/click/2"), 0u);

    // An ad's own address is outside input as well: a foreign one is not opened.
    engine::Browser::ClearOpenedUrls();
    info.webUrl = "javascript:alert(1)";
    Click(info);
    EXPECT_TRUE(engine::Browser::openedUrls().empty());
}

TEST_F(ClickTargetTest, AnInstalledAppIsLaunchedAndTheStoreOpensThroughTheVendorsPage) {
    auto installed = Ad({server.url("/click/1")});
    installed.isInstalled = true;
    EXPECT_TRUE(Click(installed));
    auto calls = stand->crossPromotion().store().Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "OpenAppDirectly");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"com.vandrel.towerstack"}));

    // A plain 200 replaces the default redirect; with the redirect the click would open a market:
    // link and return false, short of the store path.
    server.ScriptClick(1, "", 200);
    auto store = Ad({server.url("/click/1")});
    store.vendorBundleId = "com.android.vending";
    store.utmSource = "hole";
    EXPECT_TRUE(Click(store));
    // The list is a copy and must be fetched again. The record grows, so the launch stays at index
    // 0 and the store page is at 1.
    calls = stand->crossPromotion().store().Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{
                                 "com.android.vending",
                                 "https://play.google.com/store/apps/details?id=com.vandrel.towerstack&utm_source=hole"}));
}

TEST_F(ClickTargetTest, WithoutARedirectTheConnectorsAdsFailOnTheStorePath) {
    engine::LogCapture log;
    server.ScriptClick(1, "", 200);
    EXPECT_FALSE(Click(Ad({server.url("/click/1")})));
    EXPECT_TRUE(log.Contains("[CP] Exception Store no supported! Vendor bundle id: ."));
}

// The tracking call runs on the HTTP workers: the frame thread goes on while the server is slow.
TEST_F(ClickTargetTest, ASlowTrackingServerDoesNotHoldTheCallingThread) {
    LoopbackFault slow;
    slow.delay = 300ms;
    server.http().SetFault("/click/1", slow);
    const auto before = std::chrono::steady_clock::now();
    engine::Task<bool> task = target.ExecuteClick(AdUnit::Banner, Ad({server.url("/click/1")}));
    // The 200 ms limit lies below the server's 300 ms delay, so a call that waited for the answer
    // would exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
    EXPECT_FALSE(task.IsCompleted());
    int frames = 0;
    // The condition runs again on each pass, so frames counts how often this thread got its turn
    // during the wait.
    ASSERT_TRUE(engine::testing::DrainUntil([&] {
        ++frames;
        return task.IsCompleted();
    }, 10s));
    EXPECT_GT(frames, 10);
}

TEST(AndroidStoreTest, StoreLinksByVendor) {
    EXPECT_EQ(AndroidStore::GetStoreLink("a.b", "com.android.vending", ""),
              "https://play.google.com/store/apps/details?id=a.b");
    EXPECT_EQ(AndroidStore::GetStoreLink("a.b", "com.android.vending", "x"),
              "https://play.google.com/store/apps/details?id=a.b&utm_source=x");
    EXPECT_EQ(AndroidStore::GetStoreLink("a.b", "com.amazon.venezia", ""),
              "https://www.amazon.com/gp/mas/dl/android?p=a.b");
    EXPECT_EQ(AndroidStore::GetStoreLink("a.b", "com.sec.android.app.samsungapps", "x"),
              "samsungapps://ProductDetail/a.b&utm_source=x");
    // An empty vendor has no default store: the builder throws instead of returning a link.
    EXPECT_THROW(AndroidStore::GetStoreLink("a.b", "", ""), ArgumentException);
}

}  // namespace
}  // namespace Mirelo::CrossPromo
