// Boosters: the first use of each is free and turns its video badge on; later uses ask for a
// video, and a video that does not come grants nothing and costs nothing; the offer screen's
// text for a free use; the walkthrough's steps.

#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TouchFilter.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIText.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/screens/UIBoosterScreen.h"
#include "game/screens/UIHudTimer.h"
#include "engine/loop/DateTime.h"
#include "tests/game/GameSceneFixture.h"
#include "world/progression/TimedUpgrade.h"
#include "world/progression/TimedUpgradeManager.h"

namespace {

// Plays the booster row, the single-offer screen and the walkthrough in the game's loaded scene
// through their click handlers, then reads the flags these leave on GameManager and the record of
// free uses. Scene 0 is loaded before any screen is touched, because the screens are reached
// through static instances that belong to the scene. No video can be shown in this setup, so a
// booster's first click takes the free path and a repeat click the refused one. The magnet test
// also moves the global clock, which it has to hand back at its end.
class UIBoosterScreenTest : public GameSceneFixture {};

TEST_F(UIBoosterScreenTest, TheFirstUseIsFreeAndALaterOneWithoutAVideoGrantsNothing) {
    LoadScene(0);
    UIBoosterScreen* row = UIBoosterScreen::instance.Get();
    ASSERT_TRUE(row);
    UIBoosterScreen::Boost* income = row->Find("income");
    ASSERT_TRUE(income && income->rvIcon);
    EXPECT_FALSE(income->rvIcon->activeSelf());

    row->OnClickGet("income");
    EXPECT_TRUE(GameManager::isIncomeBoostActive);
    EXPECT_TRUE(income->rvIcon->activeSelf());
    EXPECT_TRUE(UIBoosterScreen::hasReceivedFreeBoost("income"));

    // No video can be shown here: the second use is refused, and nothing is taken or left
    // waiting.
    GameManager::isIncomeBoostActive = false;
    // The flag was cleared by hand just above, so a true value after this click could only come
    // from a second grant.
    row->OnClickGet("income");
    EXPECT_FALSE(GameManager::isIncomeBoostActive);
    EXPECT_FALSE(UIBoosterScreen::watchingRVforBoosters);
    EXPECT_TRUE(UIBoosterScreen::hasReceivedFreeBoost("income"));
}

TEST_F(UIBoosterScreenTest, TheFreeTimerBoosterAddsItsSecondsToTheRound) {
    LoadScene(0);
    // The round's length comes from the scene, so it is read first and only the 8 second
    // difference is checked.
    const float before = UIHudTimer::instance->roundTime();
    UIBoosterScreen::instance->OnClickGet("timer");
    EXPECT_FLOAT_EQ(UIHudTimer::instance->roundTime(), before + 8.0f);
}

TEST_F(UIBoosterScreenTest, TheOfferDropsTheVideoWordingWhileTheUseIsFree) {
    LoadScene(0);
    UIBoostOfferScreen* offer = UIBoostOfferScreen::instance.Get();
    ASSERT_TRUE(offer);
    ASSERT_TRUE(offer->Show("magnet"));
    EXPECT_EQ(offer->boostDescription->text, "pull nearby objects into the hole");
    EXPECT_FALSE(offer->rvIcon->activeSelf());
    offer->OnClickGet();
    EXPECT_TRUE(GameManager::isMagnetBoostActive);
    // Claiming used up the free use, and the wording is chosen when the offer is shown, so it
    // takes a second Show to see the video text and badge.
    ASSERT_TRUE(offer->Show("magnet"));
    EXPECT_EQ(offer->boostDescription->text, "Watch a short video to pull nearby objects into the hole");
    EXPECT_TRUE(offer->rvIcon->activeSelf());
    EXPECT_FALSE(offer->Show("no such booster"));
}

TEST_F(UIBoosterScreenTest, TheWalkthroughFollowsTheBoostersAndEndsWithTheTimer) {
    LoadScene(0);
    UIBoosterFTUE* walkthrough = engine::FindObjectOfType<UIBoosterFTUE>(true);
    ASSERT_TRUE(walkthrough);
    walkthrough->ShowFTUE(0);
    // The walkthrough is still at step 0, yet the income booster takes it straight to step 2: the
    // step follows the booster used, not the number of taps.
    UIBoosterScreen::instance->OnClickGet("income");
    EXPECT_EQ(walkthrough->currentStep, 2);
    UIBoosterScreen::instance->OnClickGet("timer");
    EXPECT_FALSE(walkthrough->showingFTUE);
    EXPECT_TRUE(UIBoosterFTUE::hasBeenShown());
    EXPECT_FALSE(walkthrough->panel->activeSelf());
}

TEST_F(UIBoosterScreenTest, TheWalkthroughsOverlayLetsTapsThroughOnlyTheStepsArea) {
    LoadScene(0);
    UIBoosterFTUE* walkthrough = engine::FindObjectOfType<UIBoosterFTUE>(true);
    ASSERT_TRUE(walkthrough && walkthrough->unmaskRaycast);
    engine::SceneObject* overlay = walkthrough->panel.Get();
    auto middle = [](engine::SceneObject* o) {
        const engine::Rect r = static_cast<engine::RectTransform*>(o->transform())->worldRect();
        return engine::Vector2{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    };
    // A tap is played over several frames, so this waits up to 100 frames for the input to finish,
    // then two more for the click to take effect.
    auto tap = [&](engine::Vector2 at) {
        input.Tap(at);
        engine.RunUntil([&] { return input.IsIdle(); }, 100, kFrame);
        Frames(2);
    };
    walkthrough->ShowFTUE(0);
    EXPECT_EQ(walkthrough->unmaskRaycast->target.Get(), walkthrough->ftues[0].area.Get());
    // The income button lies outside step 0's area: the overlay takes the tap.
    engine::SceneObject* income = UIBoosterScreen::instance->transform()->Find("Panel/Income")->sceneObject();
    EXPECT_EQ(engine::UI::Raycast(middle(income)).sceneObject(), overlay);
    tap(middle(income));
    EXPECT_FALSE(UIBoosterScreen::hasReceivedFreeBoost("income"));
    // The area's middle reaches the magnet button below.
    tap(middle(walkthrough->ftues[0].area.Get()));
    EXPECT_TRUE(UIBoosterScreen::hasReceivedFreeBoost("magnet"));
    EXPECT_EQ(walkthrough->currentStep, 1);
    EXPECT_EQ(walkthrough->unmaskRaycast->target.Get(), walkthrough->ftues[1].area.Get());
}

TEST_F(UIBoosterScreenTest, TheMagnetRunsOnTheBoostersManagerForItsMinutesAndThenExpires) {
    using engine::DateTime;
    // Expiry is measured against UTC, so the clock is fixed before the booster starts and its end
    // can be reached without waiting.
    DateTime::SetUtcNowForTests(DateTime(2026, 12, 27, 12, 0, 0, 0, engine::DateTimeKind::Utc));
    LoadScene(0);
    UIBoosterScreen::instance->OnClickGet("magnet");
    TimedUpgrade* timed = TimedUpgradeManager::Get("magnet.timed");
    ASSERT_TRUE(timed);
    EXPECT_TRUE(timed->isActive);

    // The next round gets the magnet again while the timed booster runs.
    GameEvents::EnterGameplay();
    Frames(1);
    GameEvents::EnterReset(true);
    Frames(1);
    // The reset clears the round's flag only. The timed booster goes on, and the next
    // EnterGameplay sets the flag from it again.
    EXPECT_FALSE(GameManager::isMagnetBoostActive);
    GameEvents::EnterGameplay();
    EXPECT_TRUE(GameManager::isMagnetBoostActive);
    GameEvents::EnterReset(true);
    Frames(1);

    int expired = 0;
    const engine::Subscription onExpire = timed->onExpire.Add([&] { ++expired; });
    // The clock now stands 5 minutes and 1 second past the start. The 120 frames that follow let
    // the manager notice this, and would also reveal an expiry raised more than once.
    DateTime::SetUtcNowForTests(DateTime(2026, 12, 27, 12, 5, 1, 0, engine::DateTimeKind::Utc));
    Frames(60 * 2);
    // The handler holds a reference to the local counter, so it must be removed before this test
    // returns.
    timed->onExpire.Remove(onExpire);
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(timed->isActive);
    GameEvents::EnterGameplay();
    EXPECT_FALSE(GameManager::isMagnetBoostActive);
    DateTime::UseSystemClock();
}

}  // namespace
