// The whole road of a cross-promotion banner against the local ad server: the queue query, the
// controllers, the prefetch of its files, the show in the web view's stand-in, the impression,
// and a click that goes through a redirect to the store.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Platform.h"
#include "publisher/crosspromo/BannerController.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"

namespace Mirelo::CrossPromo {
namespace {

using Testing::CrossPromoFixture;

class CrossPromoEndToEndTest : public CrossPromoFixture {};

TEST_F(CrossPromoEndToEndTest, ABannerGoesFromTheQueueToTheStoreThroughTheWholeSystem) {
    Start();
    ASSERT_TRUE(Pump([&] { return Service().IsAdAvailable(AdUnit::Banner); }));

    // The queue query, byte for byte.
    const auto queries = server.Requests("/api/queue");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].body,
              std::string(R"({"idfa":")") + Testing::StandInAdvertisingId +
                  R"(","idfv":null,"app_id":"com.vandrel.holeio","device_region":"US","device_language":"en",)"
                  R"("ad_units":["banner","video","interstitial","rewarded"]})");
    EXPECT_EQ(queries[0].Header("Content-Type"), "application/json; charset=utf-8");
    // The banner's files came from the server: the shared host page and the first image.
    EXPECT_EQ(server.http().RequestCount("/test/banner.html"), 1u);
    EXPECT_EQ(server.http().RequestCount("/creatives/banner_1.png"), 1u);

    auto banner = std::dynamic_pointer_cast<Banner>(Service().GetAd(AdUnit::Banner));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->currentlyDisplayedAdInfo().promotedAppId, "com.vandrel.towerstack");
    int shown = 0;
    int clicked = 0;
    banner->AddShown([&] { ++shown; });
    banner->AddClicked([&] { ++clicked; });

    auto& view = Stand().crossPromotion().banner();
    banner->Show();
    // (The view class is initialised once per process, before the first banner of any test.)
    auto names = view.CallNames();
    std::erase(names, "Initialize");
    EXPECT_EQ(names, (std::vector<std::string>{"SetAdEventListener", "ShowBanner"}));
    const auto showCall = view.Calls().back();
    EXPECT_EQ(showCall.args[0], banner->identifier());
    EXPECT_NE(showCall.args[1].find(".html"), std::string::npos);
    EXPECT_EQ(showCall.args[2].rfind(R"({"$asset_path_0$":"file://)", 0), 0u);

    // The view reports the show; the banner reports its impression once, to the tracking address.
    ASSERT_TRUE(Pump([&] { return shown == 1 && server.http().RequestCount("/imp/1") == 1; }));
    EXPECT_TRUE(banner->impressionTracked());
    EXPECT_EQ(server.Requests("/api/event").size(), 0u);

    // A tap in the view: the tracking address redirects to the store's web page, which opens as a
    // market: link; the click went the store's way, so it does not count as the plain path.
    ASSERT_TRUE(view.RaiseEvent(banner->identifier(), "click", ""));
    ASSERT_TRUE(Pump([&] { return clicked == 1; }));
    EXPECT_EQ(server.http().RequestCount("/click/1"), 1u);
    const auto& opened = engine::Browser::openedUrls();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "market://details?id=com.vandrel.towerstack&hl=en");
    EXPECT_FALSE(banner->currentlyDisplayedAdInfo().alreadyClicked);

    // The impression advanced the queue: the next banner promotes the other app.
    ASSERT_TRUE(Pump([&] { return Service().IsAdAvailable(AdUnit::Banner); }));
    auto next = std::dynamic_pointer_cast<Banner>(Service().GetAd(AdUnit::Banner));
    ASSERT_TRUE(Pump([&] {
        next = std::dynamic_pointer_cast<Banner>(Service().GetAd(AdUnit::Banner));
        return next && next->currentlyDisplayedAdInfo().promotedAppId == "com.vandrel.colorsort";
    }));

    banner->Destroy();
    ASSERT_TRUE(Pump([&] { return !Service().bannerController().FindBanner(banner->identifier()); }));
}

// A creative that came without an impression address is reported to the ad server as a display
// event instead, byte for byte as the server reads it.
TEST_F(CrossPromoEndToEndTest, AnImpressionWithoutTrackingAddressBecomesADisplayEvent) {
    Start();
    auto& interstitials = dynamic_cast<AdUnitControllerBase&>(Service().GetAdUnitController(AdUnit::Interstitial));
    ASSERT_TRUE(Pump([&] { return interstitials.QueueFor("default") != nullptr; }));
    const auto element = interstitials.QueueFor("default")->queue()[1];
    ASSERT_EQ(element->internalIdentifier, "com.vandrel.parkingjam");
    Service().ExecuteImpression(AdUnit::Interstitial, DisplayedAdInfo::FromAdData(*element, "default"), true);

    ASSERT_TRUE(Pump([&] { return server.Requests("/api/event").size() == 1; }));
    EXPECT_EQ(server.Requests("/api/event")[0].body,
              R"({"event_type":"display","placement_name":"interstitial","promoted_app_name":"Parking Jam",)"
              R"("promoted_app_id":"com.vandrel.parkingjam","promoted_app_type":"game","url":")" +
                  server.url("/click/5") + R"(","asset":")" + server.url("/creatives/video_5.mp4") +
                  R"(","tracking_idfa":")" + Testing::StandInAdvertisingId +
                  R"(","tracking_idfv":null,"app_id":"com.vandrel.holeio"})");
    EXPECT_EQ(interstitials.QueueFor("default")->currentAdIndex(), 1);
}

}  // namespace
}  // namespace Mirelo::CrossPromo
