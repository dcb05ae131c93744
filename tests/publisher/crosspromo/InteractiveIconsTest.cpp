// Interactive icons fed by the tests' waterfall source from the local ad server: the icons
// controller's choice of entries, the icons' images, impressions and clicks.

#include "publisher/crosspromo/InteractiveIconsController.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/device/Browser.h"
#include "engine/log/Debug.h"
#include "tests/publisher/crosspromo/IconsFixture.h"

namespace Mirelo::CrossPromo::Testing {
namespace {

using InteractiveIconsTest = IconsFixture;

// Each icon is taken while the earlier ones are still held, so the three calls have to land on
// three different apps. The callbacks run later, inside Pump, which is why they capture the index
// by value and the counters by reference.
TEST_F(InteractiveIconsTest, IconsAreDownloadedShownAndImpressedOncePerIconOnTheServer) {
    StartWithIcons({kTower, kColor, kParking});
    std::vector<std::shared_ptr<InteractiveIcon>> icons;
    for (int i = 0; i < 3; ++i) icons.push_back(NextIcon());
    std::set<std::string> apps;
    std::vector<int> shown(3, 0);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        ASSERT_NE(icons[i], nullptr) << i;
        apps.insert(icons[i]->adInfo().promotedAppId);
        icons[i]->AddShown([&shown, i] { ++shown[i]; });
        icons[i]->Hide();  // not visible yet: raises nothing
        icons[i]->Show();
    }
    EXPECT_EQ(apps.size(), 3u);
    // Show returns before the image has arrived, so visibility has to be pumped for.
    ASSERT_TRUE(Pump([&] {
        return icons[0]->IsVisible() && icons[1]->IsVisible() && icons[2]->IsVisible();
    }));
    // The impressions need a wait of their own, because an icon can be visible before its request
    // has reached the server.
    ASSERT_TRUE(Pump([&] {
        return server.Requests("/imp/11").size() == 1 && server.Requests("/imp/12").size() == 1 &&
               server.Requests("/imp/13").size() == 1;
    }));
    for (const auto& icon : icons) {
        ASSERT_TRUE(icon->IsReady());
        EXPECT_EQ(icon->Tex()->width(), 16);
        EXPECT_TRUE(icon->impressionTracked());
        // A second impression of a visible icon executes nothing.
        icon->Impress();
    }
    // Counted after the extra Impress calls: the shown event is raised once per icon, not once per
    // attempt.
    EXPECT_EQ(shown, std::vector<int>(3, 1));
    // Settling gives a wrongly repeated request time to arrive. Without it the count of one could
    // pass merely because the second request was still on its way.
    Settle();
    EXPECT_EQ(server.Requests("/imp/11").size(), 1u);

    int hidden = 0;
    icons[0]->AddHidden([&] { ++hidden; });
    // The first Hide changes a visible icon and raises the event at once. The second finds it
    // hidden already, so the counter stays at 1.
    icons[0]->Hide();
    icons[0]->Hide();
    EXPECT_EQ(hidden, 1);
}

// The server's /click/11 answers with a redirect, and what ends up opened is the store address
// behind it, not the tracking address.
TEST_F(InteractiveIconsTest, AClickFollowsTheTrackingRedirectToTheStorePage) {
    StartWithIcons({kTower});
    auto icon = NextIcon();
    ASSERT_NE(icon, nullptr);
    int clicked = 0;
    icon->AddClicked([&] { ++clicked; });
    icon->Click();
    // The opened address is checked right after this wait with no further pumping, so the clicked
    // event must not be raised before the store page has been opened.
    ASSERT_TRUE(Pump([&] { return clicked == 1; }));
    EXPECT_EQ(server.Requests("/click/11").size(), 1u);
    ASSERT_FALSE(engine::Browser::openedUrls().empty());
    EXPECT_EQ(engine::Browser::openedUrls().back(), "market://details?id=com.vandrel.towerstack&hl=en");
}

// An app counts as taken while an icon for it is live in the controller. With two apps in the
// queue, two icons exhaust it, and destroying one frees exactly that app.
TEST_F(InteractiveIconsTest, AppsWithLiveIconsAreSkippedAndADestroyedIconsAppComesBack) {
    StartWithIcons({kTower, kColor});
    auto queue = Service().interactiveIconsController().QueueFor("default");
    auto a = NextIcon();
    auto b = NextIcon();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->adInfo().promotedAppId, kTower.appId);
    EXPECT_EQ(b->adInfo().promotedAppId, kColor.appId);
    // Both apps are live: one pass over the queue, and nothing.
    EXPECT_EQ(Service().GetAd<InteractiveIcon>(), nullptr);
    // Two picks and one fruitless pass over two entries leave the index on a multiple of two. A
    // search that stopped halfway would leave it odd, and the next pick would start from the wrong
    // entry.
    EXPECT_EQ(queue->currentAdIndex() % 2, 0);
    EXPECT_EQ(Service().interactiveIconsController().icons().size(), 2u);

    // A alone is live: A is skipped and the destroyed B comes back as a new icon.
    b->Destroy();
    // The test still holds its pointer to the destroyed icon, so its state and id can be read and
    // compared with those of the replacement.
    EXPECT_TRUE(b->IsUnloaded());
    auto again = NextIcon();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->adInfo().promotedAppId, kColor.appId);
    // The app is the same but the icon object is new. Reusing the old id would mix up the two
    // icons.
    EXPECT_NE(again->id(), b->id());
}

TEST_F(InteractiveIconsTest, TexBeforeShowWarnsAndADamagedImageRaisesShowFailedWithoutAnImpression) {
    AdServerApp damaged = kTower;
    // The server still answers for this image, but with content that cannot be decoded, so the
    // failure comes after the download and not from a missing file.
    damaged.image = AdServerApp::Image::Damaged;
    StartWithIcons({damaged});
    auto icon = NextIcon();
    ASSERT_NE(icon, nullptr);
    {
        // Tex and IsReady are both asked before Show, and each of the two calls leaves its own
        // warning, hence the count of 2.
        engine::LogCapture log;
        EXPECT_EQ(icon->Tex(), nullptr);
        EXPECT_FALSE(icon->IsReady());
        EXPECT_EQ(log.Count(engine::LogType::Warning, "Texture is not available before Show."), 2);
    }
    int failed = 0;
    icon->AddShowFailed([&] { ++failed; });
    icon->Show();
    {
        // No pumping has happened since Show, so the image is still loading. The message differs
        // from the one before Show, which lets a caller tell "not asked for" from "not there yet".
        engine::LogCapture log;
        EXPECT_EQ(icon->Tex(), nullptr);
        EXPECT_TRUE(log.Contains("Texture has not been loaded yet."));
    }
    ASSERT_TRUE(Pump([&] { return failed == 1; }));
    EXPECT_FALSE(icon->IsVisible());
    EXPECT_FALSE(icon->impressionTracked());
    // The absence of a request proves something only once late ones have had time to arrive.
    Settle();
    EXPECT_TRUE(server.Requests("/imp/11").empty());
    // The icon stays live until destroyed.
    EXPECT_EQ(Service().interactiveIconsController().icons().size(), 1u);
}

// A controller whose first entry stops being ready while the search walks the queue, as when
// its file fails or its app is installed meanwhile.
class FirstEntryGoesAway : public InteractiveIconsController {
public:
    // Spoils the first entry before every step of the search while armed. Clearing its local
    // address makes it not ready, so a search that remembers this entry as its starting point does
    // not meet it again among the ready ones. The queue must hold at least one entry, since index
    // 0 is read unchecked.
    void AdvanceQueue(const std::string& placement) override {
        if (armed) QueueFor(placement)->queue()[0]->SetLocalContentAssetUrl("");
        InteractiveIconsController::AdvanceQueue(placement);
    }
    // Stays off while the live icons are made, because they need all three entries ready.
    bool armed = false;
};

// Runs without a server or a service: the entries are made by hand and the controller is driven
// directly.
TEST(InteractiveIconsControllerTest, TheSearchEndsAfterOnePassWhenTheFirstEntryNeverComesRound) {
    FirstEntryGoesAway controller;
    std::vector<WaterfallEntry> entries;
    for (const char* app : {"a", "b", "c"}) {
        entries.push_back(TestWaterfallFeed::IconEntry(app, app, std::string("http://127.0.0.1/") + app + ".png",
                                                       "http://127.0.0.1/click", "http://127.0.0.1/imp"));
    }
    controller.SetWaterfallsData(entries);
    auto queue = controller.QueueFor("default");
    // A local address is enough for an entry to count as ready, so nothing has to be downloaded.
    for (const auto& element : queue->queue()) element->SetLocalContentAssetUrl("/icons/" + element->internalIdentifier);
    std::vector<std::shared_ptr<IAd>> live;
    // Three entries give three icons, for a, b and c. After this loop each app has a live icon and
    // the next search can find nothing to hand out.
    for (int i = 0; i < 3; ++i) live.push_back(controller.GetAdForPlacement("default"));
    for (const auto& icon : live) ASSERT_NE(icon, nullptr);

    controller.armed = true;
    // The search must end by the number of entries it has walked, not by coming back to where it
    // began. If it relied on the latter, this call would not return.
    EXPECT_EQ(controller.GetAdForPlacement("default"), nullptr);
    EXPECT_EQ(controller.icons().size(), 3u);
}

}  // namespace
}  // namespace Mirelo::CrossPromo::Testing
