/*
 * Tests BannerController, its Banner objects and the platform's web view in both directions: a
 * banner's calls are recorded by the view, and events raised on the view find their banner by its
 * identifier. The fixture puts a scripted platform in place and initialises the controller;
 * MakeBanner then loads one creative, marks its files as present and takes a banner for the
 * placement. From there a test shows the banner, raises events and reads the recorded calls, the
 * banner's state or the log.
 */
#include "publisher/crosspromo/BannerController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "platform/Platform.h"

namespace Mirelo::CrossPromo {
namespace {

WaterfallEntry Entry(const std::string& app, const std::string& content) {
    WaterfallEntry entry;
    entry.internalId = app;
    entry.displayName = app;
    // Must match the placement name that the tests pass to QueueFor and GetAdForPlacement.
    entry.targetPlacement = "default";
    entry.hostAssetUrl = "https://ads/banner.html";
    entry.contentAssetsUrl = {{"video", content}};
    entry.impressionUrls = std::vector<std::string>{"https://ads/imp"};
    entry.clickUrls = std::vector<std::string>{"https://ads/click"};
    return entry;
}

// The controller on its own (no running service): the queues are filled by hand and their
// files marked as downloaded; the banner view's stand-in records the calls and reports nothing
// by itself, so each test raises the view's events.
class BannerControllerTest : public ::testing::Test {
protected:
    BannerControllerTest() : stand(engine::JsonNode::parse(R"({"crossPromotion": {"reportEvents": false}})")) {
        engine::MainThread::SetMainThread();
        // The handler belongs to the class and not to one banner, so it is reset before and after
        // each test. The first Show of a test can then register the listener again.
        Banner::ResetCallbackHandler();
        controller.Initialize();
    }
    ~BannerControllerTest() override {
        controller.Deinitialize();
        Banner::ResetCallbackHandler();
    }

    std::shared_ptr<Banner> MakeBanner(const std::string& content = "https://ads/b.png") {
        std::vector<WaterfallEntry> entries{Entry("com.a", content)};
        controller.SetWaterfallsData(entries);
        auto queue = controller.QueueFor("default");
        for (const auto& element : queue->queue()) {
            element->SetLocalHostAssetUrl("/data/x/banner.html");
            element->SetLocalContentAssetUrl("/data/x/banner.png");
        }
        // Null when the placement gives no ad, or one that is not a Banner.
        return std::dynamic_pointer_cast<Banner>(controller.GetAdForPlacement("default"));
    }
    platform::CrossPromotionWebView& View() { return stand->crossPromotion().banner(); }

    // Declared before the controller, so the platform is in place when the controller is built and
    // still there when it is destroyed.
    platform::ScopedPlatform stand;
    BannerController controller;
};

TEST_F(BannerControllerTest, TheFirstShowGivesTheViewItsListenerAndEveryShowNamesTheBannerAndItsFiles) {
    auto banner = MakeBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->identifier().size(), 36u);
    EXPECT_EQ(banner->ReplacementJson(), R"({"$asset_path_0$":"file:///data/x/banner.png"})");
    banner->Show();
    // The same creative is given again, but as a new Banner with its own identifier, so events can
    // tell the two apart.
    auto second = std::dynamic_pointer_cast<Banner>(controller.GetAdForPlacement("default"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->identifier(), banner->identifier());
    second->Show();
    // (The view class is initialised once per process, before the first banner of any test.)
    auto calls = View().Calls();
    std::erase_if(calls, [](const auto& call) { return call.method == "Initialize"; });
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "SetAdEventListener");
    EXPECT_EQ(calls[1].method, "ShowBanner");
    EXPECT_EQ(calls[2].method, "ShowBanner");
    EXPECT_EQ(calls[1].args,
              (std::vector<std::string>{banner->identifier(), "/data/x/banner.html", banner->ReplacementJson()}));
    EXPECT_EQ(controller.BannerCount(), 2u);
}

TEST_F(BannerControllerTest, BannersWhoseContentIsAnMp4VideoNeverReachTheQueue) {
    std::vector<WaterfallEntry> entries{Entry("mp4", "https://ads/clip.mp4?v=1"), Entry("upper", "https://ads/CLIP.MP4"),
                                        Entry("png", "https://ads/b.png")};
    controller.SetWaterfallsData(entries);
    // SetWaterfallsData removes the entries from the caller's own vector. "clip.mp4?v=1" goes in
    // spite of its query, while "CLIP.MP4" stays because the match is case-sensitive, which makes
    // "upper" the first of the two left.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].internalId, "upper");
    EXPECT_EQ(controller.QueueFor("default")->queue().size(), 2u);
}

struct ShownCase {
    const char* name;
    std::vector<std::string> reports;  // "shown" data of each report
    int shown;
    int failed;
    bool impressed;
    bool destroyed;
};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BannerShownTest : public BannerControllerTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(BannerShownTest, TheViewsShowResultDecidesImpressionAndEvents) {
    const ShownCase& c = GetParam();
    auto banner = MakeBanner();
    int shown = 0;
    int failed = 0;
    banner->AddShown([&] { ++shown; });
    banner->AddShowFailed([&] { ++failed; });
    banner->Show();
    for (const auto& data : c.reports) View().RaiseEvent(banner->identifier(), "shown", data);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(banner->impressionTracked(), c.impressed);
    EXPECT_EQ(banner->isDestroyed(), c.destroyed);
    const auto names = View().CallNames();
    // A failed show also unloads the native view, exactly once; a successful one leaves it loaded.
    EXPECT_EQ(std::count(names.begin(), names.end(), "UnloadBanner"), c.destroyed ? 1 : 0);
}

// Case and surrounding spaces are ignored, so " TRUE " and "True" both count and Shown fires
// twice. Other text, such as "yes", is a failed show that destroys the banner.
INSTANTIATE_TEST_SUITE_P(Results, BannerShownTest,
                         ::testing::Values(ShownCase{"True", {"true"}, 1, 0, true, false},
                                           ShownCase{"TwiceTrue", {" TRUE ", "True"}, 2, 0, true, false},
                                           ShownCase{"CapitalFalse", {"False"}, 0, 1, false, true},
                                           ShownCase{"Garbage", {"yes"}, 0, 1, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BannerControllerTest, AnOverriddenBannerIsDisposedAndItsNextShowCallsNothingNative) {
    engine::LogCapture log;
    auto banner = MakeBanner();
    banner->Show();
    // Drops the calls of the first Show, so the empty list below speaks for the second one alone.
    View().ClearCalls();
    View().RaiseEvent(banner->identifier(), "override", "");
    EXPECT_TRUE(banner->isDestroyed());
    banner->Show();
    EXPECT_TRUE(View().CallNames().empty());
    EXPECT_TRUE(log.Contains(Banner::DisposedMessage));

    // Hiding a destroyed banner still tells the view and the owner.
    int hidden = 0;
    banner->AddHidden([&] { ++hidden; });
    banner->Hide();
    EXPECT_EQ(View().CallNames(), (std::vector<std::string>{"HideBanner"}));
    // The test raises no event for this, so the owner's Hidden comes from Hide itself.
    EXPECT_EQ(hidden, 1);
}

TEST_F(BannerControllerTest, UnloadRemovesTheBannerAndUnknownEventsOnlyLog) {
    engine::LogCapture log;
    auto banner = MakeBanner();
    banner->Show();
    View().RaiseEvent(banner->identifier(), "resized", "42");
    EXPECT_TRUE(log.Contains("[CP] Unrecognized ad event resized for banner with id " + banner->identifier() +
                             " and data: 42"));
    View().RaiseEvent("no-such-banner", "click", "");
    EXPECT_TRUE(log.Contains("[CP] Couldn't match banner on click event! Id: no-such-banner"));
    banner->Destroy();
    // Raised by hand because the view does not answer Destroy by itself here. The local pointer
    // keeps the banner alive, so its identifier can still be read after the controller has let it
    // go.
    View().RaiseEvent(banner->identifier(), "unloaded", "");
    EXPECT_EQ(controller.FindBanner(banner->identifier()), nullptr);
}

}  // namespace
}  // namespace Mirelo::CrossPromo
