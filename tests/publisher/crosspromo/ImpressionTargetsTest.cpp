#include "publisher/crosspromo/DefaultImpressionTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "publisher/crosspromo/QuentaImpressionTarget.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/publisher/core/config/ConfigTestFolders.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"
#include "tests/support/AdServer.h"

namespace Mirelo::CrossPromo {
namespace {

using namespace std::chrono_literals;

bool Await(engine::Task<bool> task) {
    EXPECT_TRUE(engine::testing::DrainUntil([&] { return task.IsCompleted(); }, 10s));
    return task.IsCompletedSuccessfully() && task.Result();
}

DisplayedAdInfo Tracked(std::vector<std::string> impressions, std::vector<std::string> clicks = {"https://c/1"}) {
    DisplayedAdInfo info;
    info.placementIdentifier = "default";
    info.promotedAppId = "com.vandrel.colorsort";
    info.promotedAppName = "Color Sort";
    info.promotedMediaType = "game";
    info.creationId = "https://a/v.mp4";
    info.impressionTrackingUrls = std::move(impressions);
    info.clickTrackingUrls = std::move(clicks);
    return info;
}

struct DefaultCase {
    const char* name;
    std::vector<std::string> paths;           // "" for an empty address, "!" for an unusable one
    std::map<int, std::vector<int>> scripts;  // /imp/<n> answers
    bool result;
    int attemptWarnings;
};

class DefaultImpressionTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultImpressionTest, ATrackingAddressIsTriedThreeTimesAndAnySuccessHandlesTheImpression) {
    const DefaultCase& c = GetParam();
    engine::MainThread::SetMainThread();
    engine::testing::AdServer server;
    for (const auto& [number, statuses] : c.scripts) server.ScriptImpressions(number, statuses);
    std::vector<std::string> addresses;
    for (const auto& path : c.paths) addresses.push_back(path.empty() ? "" : path == "!" ? "::not a url" : server.url(path));
    int raised = 0;
    auto token = DefaultImpressionTarget::Impression.Add([&](const DisplayedAdInfo&) { ++raised; });
    engine::LogCapture log;
    DefaultImpressionTarget target;
    EXPECT_EQ(Await(target.ExecuteImpression(AdUnit::Banner, Tracked(addresses))), c.result);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Can't execute impression request on attempt"), c.attemptWarnings);
    EXPECT_EQ(raised, static_cast<int>(c.paths.size()));
    DefaultImpressionTarget::Impression.Remove(token);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DefaultImpressionTest,
    ::testing::Values(DefaultCase{"ThirdAttemptSucceeds", {"/imp/1"}, {{1, {500, 500, 200}}}, true, 2},
                      DefaultCase{"EmptyAddressSkipped", {"", "/imp/2"}, {}, true, 0},
                      DefaultCase{"OneOfTwoSucceeds", {"/imp/1", "/imp/2"}, {{2, {500, 500, 500}}}, true, 3},
                      DefaultCase{"AllFail", {"/imp/1"}, {{1, {404, 404, 404}}}, false, 3},
                      DefaultCase{"UnusableAddress", {"!"}, {}, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The ad-server target inside the running service, with the local server's display events.
class QuentaImpressionTargetTest : public Testing::CrossPromoFixture {
protected:
    IImpressionTarget& Target() {
        const auto& targets = Service().impressionTargets();
        EXPECT_EQ(targets.size(), 2u);
        EXPECT_EQ(targets[0]->Priority(), 0);
        EXPECT_EQ(targets[1]->Priority(), -10);
        return *targets.back();
    }
    std::size_t Events() { return server.Requests("/api/event").size(); }
};

// The event carries no identifier, so a second post of an event the server may have recorded
// would count a second display: each event is posted once, and whatever the server answered the
// impression counts as handled, with the cause of a failure in the log.
TEST_F(QuentaImpressionTargetTest, AnEventIsPostedOnceAndCountsAsHandledWhateverTheServerAnswered) {
    Start();
    engine::LogCapture log;
    server.ScriptEvents({500, 200});
    EXPECT_TRUE(Await(Target().ExecuteImpression(AdUnit::Rewarded, Tracked({""}))));
    EXPECT_EQ(Events(), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error, "[quenta] Impression event failed server-side.\nHttp code:500\n"
                                                "Message:\n{\"error\":\"refused\"}\nPayload: {"),
              1);

    // Through the service: the ad-server target handled it, so no "no target" line hides the cause.
    server.ScriptEvents({503});
    Service().ExecuteImpression(AdUnit::Banner, Tracked({""}), false);
    ASSERT_TRUE(Pump([&] { return Events() == 2u && log.Contains("Http code:503"); }));
    Settle();
    EXPECT_EQ(Events(), 2u);
    EXPECT_FALSE(log.Contains("[cp] Could not find suitable target for impression!"));
}

// The server received the event but its answer was lost: a transport failure is a warning, and
// the event is not posted again (the server may well have counted it).
TEST_F(QuentaImpressionTargetTest, AnEventWhoseAnswerIsLostIsLoggedAndNotSentAgain) {
    Start();
    engine::testing::LoopbackFault lost;
    lost.dropConnection = true;
    server.http().SetFault("/api/event", lost);
    engine::LogCapture log;
    EXPECT_TRUE(Await(Target().ExecuteImpression(AdUnit::Interstitial, Tracked({""}))));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "[quenta] Failed to send impression event.\nException:"), 1);
    Settle();
    EXPECT_EQ(Events(), 1u);
}

TEST_F(QuentaImpressionTargetTest, OnlyAdsWithoutTrackingAddressAreItsAndUnitsBeyondRewardedAreNot) {
    Start();
    EXPECT_FALSE(Await(Target().ExecuteImpression(AdUnit::Banner, Tracked({"https://i/1"}))));
    EXPECT_THROW(Target().ExecuteImpression(AdUnit::MoreGames, Tracked({""})), std::exception);
    EXPECT_THROW(Target().ExecuteImpression(AdUnit::Banner, Tracked({})), std::exception);
    Settle();
    EXPECT_EQ(Events(), 0u);
}

TEST_F(QuentaImpressionTargetTest, ADeniedIdentifierIsSentAsZeros) {
    limitAdTracking = true;
    Start();
    ASSERT_TRUE(Pump([&] { return Service().GetAdUnitController(AdUnit::Banner).IsAvailable(); }));
    EXPECT_TRUE(Await(Target().ExecuteImpression(AdUnit::EmbeddedSquare, Tracked({""}))));
    const auto body = server.Requests("/api/event").at(0).body;
    EXPECT_NE(body.find(R"("placement_name":"default")"), std::string::npos);
    EXPECT_NE(body.find(R"("tracking_idfa":"00000000-0000-0000-0000-000000000000")"), std::string::npos);
}

// The identifier is written by the fetch and read by events on other threads; it is guarded, so
// readers see the zero identifier or the real one and nothing in between.
TEST_F(QuentaImpressionTargetTest, TheIdentifierIsReadFromOtherThreadsWhileTheFetchWritesIt) {
    Start();
    auto& target = dynamic_cast<QuentaImpressionTarget&>(Target());
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::string id = target.idfa();
            if (id != QuentaImpressionTarget::DefaultIdfa && id != Testing::StandInAdvertisingId) ++torn;
        }
    });
    const bool fetched = Pump([&] { return target.idfa() == Testing::StandInAdvertisingId; });
    stop = true;
    reader.join();
    EXPECT_TRUE(fetched);
    EXPECT_EQ(torn.load(), 0);
}

// Without a consent service nothing tells whether the identifier may be used: it is never
// fetched, and events carry the zero identifier.
TEST(QuentaImpressionTargetAloneTest, WithoutAConsentServiceTheZeroIdentifierIsSent) {
    engine::MainThread::SetMainThread();
    Mirelo::Testing::ConfigTestFolders folders;
    folders.PackagePlain(R"({"servicesFacade": {"initializeCoreAutomatically": false}, "diagnostics": {"throwExceptions": false}})");
    platform::ScopedPlatform stand;
    engine::testing::AdServer server;
    QuentaConfigNode::SetServerAddressOverride(server.url("/"));
    engine::LogCapture log;
    {
        QuentaImpressionTarget target;
        target.Initialize();
        EXPECT_TRUE(log.Contains("App might be liable for using IDFA w/o consent."));
        EXPECT_EQ(stand->advertisingId().fetchCount(), 0);
        EXPECT_TRUE(Await(target.ExecuteImpression(AdUnit::Interstitial, Tracked({""}))));
        target.Deinitialize();
    }
    QuentaConfigNode::SetServerAddressOverride("");
    const auto body = server.Requests("/api/event").at(0).body;
    EXPECT_NE(body.find(R"("tracking_idfa":"00000000-0000-0000-0000-000000000000")"), std::string::npos);
    EXPECT_NE(body.find(R"("app_id":"com.vandrel.holeio")"), std::string::npos);
}

}  // namespace
}  // namespace Mirelo::CrossPromo
