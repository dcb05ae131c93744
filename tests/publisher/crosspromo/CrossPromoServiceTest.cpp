/*
 * Checks the service as a caller sees it, from a start without a source through ads, impressions
 * and shutdown, and then the installed-app filter by itself. The service tests start the core
 * against the local ad server and pump frames until the queue has arrived, since before that there
 * is nothing to serve or advance. Where nothing is expected to happen, they let frames run for a
 * while before looking, so that a late request would still be noticed.
 */
#include "publisher/crosspromo/CrossPromoService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "platform/Platform.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/crosspromo/AdUnitControllerBase.h"
#include "publisher/crosspromo/BannerController.h"
#include "publisher/crosspromo/EmbeddedSquare.h"
#include "publisher/crosspromo/InterstitialController.h"
#include "publisher/crosspromo/RewardedController.h"
#include "publisher/crosspromo/InteractiveIconsController.h"
#include "publisher/crosspromo/LocalAdFilter.h"
#include "publisher/crosspromo/MoreGames.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"

namespace Mirelo::CrossPromo {
namespace {

class CrossPromoServiceTest : public Testing::CrossPromoFixture {};

TEST_F(CrossPromoServiceTest, WithoutAWaterfallSourceTheServiceStaysUnstartedAndServesNothing) {
    // The capture has to be in place before the core starts, because the message is logged during
    // startup. The configuration holds the consent node alone, so no source is named.
    engine::LogCapture log;
    StartCore(ConfigWith(Testing::AdvertisingIdConsent));
    EXPECT_TRUE(log.Contains("Could not initialize Cross-Promotion service. The waterfall source is not set!"));
    EXPECT_FALSE(Service().IsInitialized());
    EXPECT_EQ(Service().WaterfallsSource(), nullptr);
    EXPECT_TRUE(Service().impressionTargets().empty());
    EXPECT_EQ(Service().GetAd(AdUnit::Banner), nullptr);
    Settle();
    EXPECT_TRUE(server.Requests("/api/queue").empty());
}

TEST_F(CrossPromoServiceTest, AdsAndAvailabilityFollowTheQueues) {
    Start();
    EXPECT_FALSE(Service().IsAdAvailable(AdUnit::Banner, ""));
    ASSERT_TRUE(Pump([&] { return Service().IsAdAvailable(AdUnit::Banner); }));
    // Until an impression moves the queue, every request makes a new ad of the same creative.
    auto banners = Service().GetAdsInBulk<Banner>(3);
    ASSERT_EQ(banners.size(), 3u);
    for (const auto& banner : banners) {
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->currentlyDisplayedAdInfo().promotedAppId, "com.vandrel.towerstack");
    }
    // Ads of the same creative still need identifiers of their own, because the view's events are
    // addressed to a banner by its identifier.
    EXPECT_NE(banners[0]->identifier(), banners[1]->identifier());
    EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit(typeid(Banner)), AdUnit::Banner);
    EXPECT_THROW(CrossPromoService::ConvertTypeToAdUnit(typeid(std::string)), ArgumentException);
    // The cast makes a value outside the six units; the lookup throws and does not fall back to
    // some controller.
    EXPECT_THROW(Service().GetAdUnitController(static_cast<AdUnit>(6)), std::out_of_range);
}

TEST_F(CrossPromoServiceTest, EachUnitHasItsOwnControllerAndTheTargetsComeInPriorityOrder) {
    Start();
    CrossPromoService& service = Service();
    const std::pair<AdUnit, IAdUnitController*> units[] = {
        {AdUnit::EmbeddedSquare, &service.embeddedSquareController()},
        {AdUnit::Banner, &service.bannerController()},
        {AdUnit::Interstitial, &service.interstitialController()},
        {AdUnit::Rewarded, &service.rewardedController()},
        {AdUnit::MoreGames, &service.moreGamesController()},
        {AdUnit::InteractiveIcon, &service.interactiveIconsController()},
    };
    for (const auto& [unit, controller] : units) {
        // Compares addresses, so an equal but separate controller would fail; the unit number is
        // printed to tell which pair differs.
        EXPECT_EQ(&service.GetAdUnitController(unit), controller) << static_cast<int>(unit);
    }
    std::vector<std::int32_t> priorities;
    for (const auto& target : service.impressionTargets()) priorities.push_back(target->Priority());
    // The higher priority comes first: 0 before -10. The click target's 100 is not part of this
    // list.
    EXPECT_EQ(priorities, (std::vector<std::int32_t>{0, -10}));
    ASSERT_NE(service.clickTarget(), nullptr);
    EXPECT_EQ(service.clickTarget()->Priority(), 100);
}

TEST_F(CrossPromoServiceTest, AnEmptyTrackingListAdvancesTheQueueAndAsksNoTarget) {
    Start();
    auto& banners = dynamic_cast<AdUnitControllerBase&>(Service().GetAdUnitController(AdUnit::Banner));
    ASSERT_TRUE(Pump([&] { return banners.QueueFor("default") != nullptr; }));
    engine::LogCapture log;
    DisplayedAdInfo info;
    info.placementIdentifier = "default";
    // The list is present but empty, which is not the same as having no tracking address: no
    // display event goes to the server, yet the queue still moves on and its index becomes 1.
    info.impressionTrackingUrls = std::vector<std::string>{};
    Service().ExecuteImpression(AdUnit::Banner, info, true);
    EXPECT_EQ(banners.QueueFor("default")->currentAdIndex(), 1);
    Settle();
    EXPECT_EQ(log.Count(engine::LogType::Warning, "[cp]"), 0);
    EXPECT_TRUE(server.Requests("/api/event").empty());

    // An empty placement is an error and moves nothing; an unknown one does nothing.
    banners.AdvanceQueue("");
    // Neither call may throw or move the index, which stays at the 1 reached by the impression
    // above.
    banners.AdvanceQueue("elsewhere");
    EXPECT_EQ(banners.QueueFor("default")->currentAdIndex(), 1);
    EXPECT_TRUE(log.Contains("placement"));
}

TEST_F(CrossPromoServiceTest, AShutDownStopsTheSourceAndASecondOneOnlyTheSourceAgain) {
    Start();
    ASSERT_TRUE(Pump([&] { return Service().IsAdAvailable(AdUnit::Banner); }));
    CrossPromoService& service = Service();
    static_cast<ICoreServiceBase&>(service).Deinitialize();
    EXPECT_FALSE(service.IsInitialized());
    EXPECT_TRUE(service.impressionTargets().empty());
    EXPECT_EQ(service.configNode(), nullptr);
    // Repeating the shutdown must be harmless: the targets and the configuration node are already
    // gone by now.
    static_cast<ICoreServiceBase&>(service).Deinitialize();
    EXPECT_FALSE(service.IsInitialized());
    // The controllers keep their queues.
    EXPECT_TRUE(service.GetAdUnitController(AdUnit::Banner).IsAvailable());
}

TEST(LocalAdFilterTest, AnAppWithALaunchIntentIsInstalledAndAnyFailureCountsAsNotInstalled) {
    platform::ScopedPlatform stand;
    stand->packages().SetInstalled({"com.vandrel.towerstack"});
    LocalAdFilter filter;
    AdFilterArgs installed;
    installed.bundleId = "com.vandrel.towerstack";
    AdFilterArgs other;
    other.bundleId = "com.vandrel.colorsort";
    // The method asks the negative, so an installed app gives false, and CanShowAd agrees: an app
    // the user already has is not promoted.
    EXPECT_FALSE(filter.IsTargetAppNotInstalled(installed));
    EXPECT_FALSE(filter.CanShowAd(installed));
    EXPECT_TRUE(filter.IsTargetAppNotInstalled(other));
    {
        // For this block the player class yields a bare instance, so the package lookup cannot get
        // through. The same app that gave false above now gives true: on failure the filter lets
        // the ad be shown.
        engine::ScopedJavaClass noPlayer(engine::JavaBridge::PlayerClassName, [] {
            return std::make_shared<engine::JavaInstance>(engine::JavaBridge::PlayerClassName);
        });
        engine::LogCapture quiet;
        EXPECT_TRUE(filter.IsTargetAppNotInstalled(installed));
    }
}

}  // namespace
}  // namespace Mirelo::CrossPromo
