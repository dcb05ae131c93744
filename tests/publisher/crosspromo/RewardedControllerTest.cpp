#include "publisher/crosspromo/RewardedController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"

namespace Mirelo::CrossPromo {
namespace {

class RewardedControllerTest : public Testing::CrossPromoFixture {
protected:
    std::shared_ptr<Rewarded> Next() {
        std::shared_ptr<Rewarded> ad;
        EXPECT_TRUE(Pump([&] {
            ad = std::dynamic_pointer_cast<Rewarded>(Service().GetAd(AdUnit::Rewarded));
            return ad != nullptr;
        }));
        return ad;
    }
    platform::CrossPromotionWebView& View() { return Stand().crossPromotion().rewarded(); }
};

struct CloseCase {
    const char* name;
    const char* eventId;
    const char* data;
    bool reward;
};

class RewardedCloseTest : public RewardedControllerTest, public ::testing::WithParamInterface<CloseCase> {};

// One frame after the view's close the ad is destroyed and holds the close's reward flag, then
// tells HiddenWithResult and Hidden, in that order.
TEST_P(RewardedCloseTest, TheCloseCarriesTheViewsRewardFlag) {
    const CloseCase& c = GetParam();
    Start();
    auto ad = Next();
    ASSERT_NE(ad, nullptr);
    std::vector<std::string> order;
    bool rewardSeenInHidden = !c.reward;
    ad->HiddenWithResult.Add([&](bool reward) { order.push_back(reward ? "result:true" : "result:false"); });
    ad->AddHidden([&] {
        order.push_back("hidden");
        rewardSeenInHidden = ad->GrantReward();
        EXPECT_TRUE(ad->isDestroyed());
    });
    ad->Show();
    EXPECT_EQ(View().CallNames(), (std::vector<std::string>{"SetAdEventListener", "ShowRewarded"}));
    View().RaiseEvent(ad->identifier(), c.eventId, c.data);
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(Pump([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{c.reward ? "result:true" : "result:false", "hidden"}));
    EXPECT_EQ(rewardSeenInHidden, c.reward);

    engine::LogCapture log;
    View().RaiseEvent(ad->identifier(), "hidden", "true");
    EXPECT_TRUE(log.Contains("Received a 'hidden' event for rewarded which is no longer available."));
}

INSTANTIATE_TEST_SUITE_P(Closes, RewardedCloseTest,
                         ::testing::Values(CloseCase{"HiddenTrue", "hidden", "TRUE", true},
                                           CloseCase{"OnAdHiddenTrue", "OnAdHidden", " true ", true},
                                           CloseCase{"HiddenFalse", "hidden", "false", false},
                                           CloseCase{"Digit", "hidden", "1", false},
                                           CloseCase{"NoData", "OnAdHidden", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The player closes a video on screen: the view leaves the screen and reports the close, with
// the reward when it was watched to its end; nothing is on screen to close afterwards.
TEST_F(RewardedControllerTest, ThePlayersCloseOfAShownVideoCarriesTheReward) {
    Start();
    auto ad = Next();
    ASSERT_NE(ad, nullptr);
    std::vector<bool> results;
    ad->HiddenWithResult.Add([&](bool reward) { results.push_back(reward); });
    EXPECT_FALSE(View().CloseByPlayer(true));  // nothing shown yet
    ad->Show();
    ASSERT_TRUE(Pump([&] { return ad->impressionTracked(); }));
    EXPECT_EQ(View().CurrentAdId(), ad->identifier());
    ASSERT_TRUE(View().CloseByPlayer(/*watchedToEnd=*/true));
    EXPECT_EQ(View().CurrentAdId(), "");
    ASSERT_TRUE(Pump([&] { return results.size() == 1; }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(View().CloseByPlayer(true));
}

TEST_F(RewardedControllerTest, AShownAdReportsItsImpressionOnce) {
    Start();
    auto ad = Next();
    ASSERT_NE(ad, nullptr);
    int shown = 0;
    ad->AddShown([&] { ++shown; });
    ad->Show();
    ASSERT_TRUE(Pump([&] { return shown == 1 && server.http().RequestCount("/imp/6") == 1; }));
    ad->Impress();
    Settle();
    EXPECT_EQ(server.http().RequestCount("/imp/6"), 1u);
}

// A creative that fails to show moves the queue on: the next request offers the next app.
TEST_F(RewardedControllerTest, ACreativeThatFailsToShowMovesThePlacementOn) {
    Start();
    Stand().crossPromotion().SetReportEvents(false);
    auto ad = Next();
    ASSERT_NE(ad, nullptr);
    ASSERT_EQ(ad->currentlyDisplayedAdInfo().promotedAppId, "com.vandrel.towerstack");
    int failed = 0;
    ad->AddShowFailed([&] { ++failed; });
    ad->Show();
    View().RaiseEvent(ad->identifier(), "shown", "false");
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(ad->impressionTracked());
    std::shared_ptr<Rewarded> next;
    ASSERT_TRUE(Pump([&] {
        next = std::dynamic_pointer_cast<Rewarded>(Service().GetAd(AdUnit::Rewarded));
        return next && next->currentlyDisplayedAdInfo().promotedAppId == "com.vandrel.parkingjam";
    }));
}

// The controller's own handlers of the view's events, reached by ad id: a click of an active ad
// goes through the service, a close carries its flag, and an id that is not active only warns.
TEST_F(RewardedControllerTest, TheControllersHandlersFindTheAdByItsId) {
    Start();
    auto ad = Next();
    ASSERT_NE(ad, nullptr);
    RewardedController& controller = Service().rewardedController();
    EXPECT_EQ(controller.FindActiveAd(ad->identifier()), ad);
    int clicked = 0;
    ad->AddClicked([&] { ++clicked; });
    controller.OnAdClicked(ad->identifier());
    ASSERT_TRUE(Pump([&] { return clicked == 1; }));

    std::vector<bool> results;
    ad->HiddenWithResult.Add([&](bool reward) { results.push_back(reward); });
    controller.OnAdHidden(ad->identifier(), true);
    EXPECT_EQ(controller.FindActiveAd(ad->identifier()), nullptr);
    ASSERT_TRUE(Pump([&] { return results.size() == 1; }));
    EXPECT_TRUE(ad->GrantReward());

    engine::LogCapture log;
    controller.OnAdClicked(ad->identifier());
    controller.OnAdExecuted(ad->identifier(), true);
    EXPECT_TRUE(log.Contains("Received a 'clicked' event for rewarded which is no longer available."));
    EXPECT_TRUE(log.Contains("Received an 'executed' event for rewarded which is no longer available."));
    EXPECT_EQ(clicked, 1);
}

TEST_F(RewardedControllerTest, EventsWithoutAControllerOnlyLog) {
    engine::LogCapture log;
    RewardedController::HandleAdEvent("id", "shown", "true");
    EXPECT_TRUE(log.Contains("[CP] Rewarded event received, but the controller is not set!"));
}

}  // namespace
}  // namespace Mirelo::CrossPromo
