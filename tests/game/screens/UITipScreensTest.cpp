// The timed offer and the start screen, each in a small test scene of its own (the game's
// scene places neither): the offer over the real ad policy and the mediation stand-in.

#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UI.h"
#include "game/core/GameEvents.h"
#include "game/screens/UITipScreens.h"
#include "tests/game/GameServicesFixture.h"
#include "world/progression/TimedUpgrade.h"
#include "world/progression/TimedUpgradeManager.h"

namespace {

class UIAutoClickOfferTest : public GameServicesFixture {
protected:
    // A boosters manager holding `boosterId`, and the offer of "AutoClick".
    UIAutoClickOffer* BuildScene(const std::string& boosterId) {
        engine::SceneObject* holder = engine::SceneObject::Create("Timed Boosters");
        // The manager gets its booster while inactive, so the list is filled before it is switched
        // on.
        holder->SetActive(false);
        auto* manager = holder->AddComponent<TimedUpgradeManager>();
        manager->upgrades.emplace_back();
        manager->upgrades.back().id = boosterId;
        holder->SetActive(true);
        auto* offer = engine::UI::CreateElement("AutoClick Offer")->AddComponent<UIAutoClickOffer>();
        offer->adType = Tavik::Ads::AdVariantReference("upgrade");
        // Gives the offer time to look up its booster and to show or hide itself before a test
        // reads it.
        Frames(2);
        return offer;
    }
    // Constructed with the fixture, so it also catches a warning logged while BuildScene runs.
    engine::LogCapture log;
};

TEST_F(UIAutoClickOfferTest, AWatchedVideoStartsTheBoosterAndTheOfferHidesUntilItExpires) {
    UIAutoClickOffer* offer = BuildScene("AutoClick");
    TimedUpgrade* booster = TimedUpgradeManager::Get("AutoClick");
    ASSERT_TRUE(offer->hasUpgrade());
    EXPECT_TRUE(offer->sceneObject()->activeSelf());

    // The video is shown but closed without a reward: the booster must stay off and the offer must
    // remain for another try.
    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Closed);
    offer->OnClick();
    Frames(60 * 4);
    EXPECT_FALSE(booster->isActive);
    EXPECT_TRUE(offer->sceneObject()->activeSelf());

    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Rewarded);
    // Time for the next video to load; the second click needs one ready.
    Frames(30);
    offer->OnClick();
    Frames(60 * 4);
    // The total covers both clicks, the closed video and the rewarded one.
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 2u);
    EXPECT_TRUE(booster->isActive);
    EXPECT_FALSE(booster->isPermament);
    // The booster may have been running for part of the four-second wait, so a few seconds less
    // than 60 are accepted.
    EXPECT_NEAR(booster->GetSecondsLeft(), 60.0, 5.0);
    EXPECT_FALSE(offer->sceneObject()->activeSelf());
    // Expiry is raised by hand instead of playing out the minute. It shows that the offer returns
    // on this event, with no further frame needed.
    booster->onExpire.Invoke();
    EXPECT_TRUE(offer->sceneObject()->activeSelf());
}

TEST_F(UIAutoClickOfferTest, WithoutItsBoosterTheOfferWarnsStaysHiddenAndItsButtonDoesNothing) {
    // The manager exists but holds another id, so it is the lookup of "AutoClick" that fails, not
    // the lack of a manager.
    UIAutoClickOffer* offer = BuildScene("Magnet");
    EXPECT_FALSE(offer->hasUpgrade());
    EXPECT_FALSE(offer->sceneObject()->activeSelf());
    EXPECT_EQ(log.Count(engine::LogType::Warning, "\"AutoClick\" has no timed booster"), 1);
    // Called directly, since a hidden offer cannot be tapped. The click must stop before the ad is
    // asked for, hence 0 shows after the same wait as for a real video.
    offer->OnClick();
    Frames(60 * 4);
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 0u);
    EXPECT_EQ(TimedUpgradeManager::Get("AutoClick"), nullptr);
}

using UIStartScreenTest = UIAutoClickOfferTest;

// Borrows the offer's fixture for its log capture and game services; BuildScene is not called, so
// there is no booster here.
TEST_F(UIStartScreenTest, ItsButtonStartsTheRoundAsTheFrameworksDoes) {
    engine::SceneObject* root = engine::UI::CreateElement("Start Screen");
    engine::SceneObject* panel = engine::UI::CreateElement("Panel", root->transform());
    // Inactive until the panel is assigned, so the screen has its panel when it is switched on.
    root->SetActive(false);
    auto* screen = root->AddComponent<UIStartScreen>();
    screen->panel = panel;
    root->SetActive(true);
    GameEvents::EnterReset(false);
    Frames(1);
    ASSERT_TRUE(panel->activeSelf());
    screen->OnClickStart();
    EXPECT_EQ(log.Count(engine::LogType::Log, "on click start"), 1);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
    // Back in the menu the screen is shown again.
    panel->SetActive(false);
    // The panel was hidden by hand just before, so only the screen's answer to the reset can have
    // shown it again.
    GameEvents::EnterReset(false);
    EXPECT_TRUE(panel->activeSelf());
}

}  // namespace
