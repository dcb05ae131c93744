// The round timer and the HUD on the game's scene: the countdown from the round's length, the
// pause at zero and, 1.5 s later, the fail below the first revive level or the revive offer
// from it on; a win in those 1.5 s; the 8 s of a timer video; the home button.

#include <gtest/gtest.h>

#include <vector>

#include "engine/storage/PreferenceStore.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/Level.h"
#include "game/screens/UIHudScreen.h"
#include "game/screens/UIHudTimer.h"
#include "game/screens/UIReviveScreen.h"
#include "services/ABTestManager.h"
#include "tests/game/GameSceneFixture.h"

using TavikRemoteConfig::ABTestManager;

namespace {

class UIHudTimerTest : public GameSceneFixture {
protected:
    UIHudTimerTest() {
        finished = GameEvents::onLevelComplete.Add([this](GameEvents::FinishState f) { finishes.push_back(f); });
    }
    ~UIHudTimerTest() override {
        GameEvents::onLevelComplete.Remove(finished);
        ABTestManager::ResetToDefaults();
    }

    std::string Label() const { return UIHudTimer::instance->timer->text; }
    // Starts the round with a press of the thumb that does not move the hole.
    void StartRound() {
        input.Press(pressPoint);
        Frames(1);
        ASSERT_EQ(GameEvents::state, GameEvents::State::PLAYING);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }

    std::vector<GameEvents::FinishState> finishes;
    engine::Subscription finished;
};

TEST_F(UIHudTimerTest, TheRoundPausesAtZeroAndFailsOneAndAHalfSecondsLater) {
    LoadScene(0);
    EXPECT_EQ(Label(), "30");
    EXPECT_FLOAT_EQ(UIHudTimer::instance->roundTime(), 30.0f);
    StartRound();
    Seconds(20.0f);
    EXPECT_EQ(Label(), "10");
    Seconds(10.0f);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PAUSED);
    EXPECT_EQ(Label(), "0");
    Seconds(1.4f);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PAUSED);
    Seconds(0.2f);
    EXPECT_EQ(GameEvents::state, GameEvents::State::COMPLETE);
    EXPECT_EQ(finishes, std::vector<GameEvents::FinishState>{GameEvents::FinishState::FAIL});
    EXPECT_EQ(GameManager::currentLevel()->numAttempts(), 1);
    EXPECT_FALSE(UIHudTimer::instance->sceneObject()->activeSelf());
}

TEST_F(UIHudTimerTest, FromTheFirstReviveLevelOnTheReviveIsOfferedInstead) {
    LoadScene(0);
    ABTestManager::firstReviveLevel = 0;
    StartRound();
    Seconds(31.6f);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PAUSED);
    EXPECT_TRUE(UIReviveScreen::IsShowing());
    EXPECT_TRUE(finishes.empty());
}

TEST_F(UIHudTimerTest, AWinInThePauseLeavesTheDelayedStepNothingToDo) {
    LoadScene(0);
    StartRound();
    Seconds(30.5f);
    ASSERT_EQ(GameEvents::state, GameEvents::State::PAUSED);
    GameEvents::EnterLevelComplete(GameEvents::FinishState::WIN);
    Seconds(2.0f);
    EXPECT_EQ(finishes, std::vector<GameEvents::FinishState>{GameEvents::FinishState::WIN});
    EXPECT_EQ(GameManager::currentLevel()->numAttempts(), 0);
}

TEST_F(UIHudTimerTest, ATimerVideoAddsEightSecondsToTheRound) {
    LoadScene(0);
    GameEvents::EnterTimerRVWatched();
    EXPECT_EQ(Label(), "38");
    StartRound();
    Seconds(30.5f);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
    EXPECT_EQ(Label(), "8");
    Seconds(8.0f);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PAUSED);
}

TEST_F(UIHudTimerTest, ATimeUpgradeBoughtInTheMenuRewritesTheLabel) {
    LoadScene(0);
    GameManager::instance()->timeUpgrade->SetLevel(2);
    EXPECT_EQ(Label(), "40");
}

TEST_F(UIHudTimerTest, TheHomeButtonAbandonsOnlyARoundInPlay) {
    LoadScene(0);
    UIHudScreen* hud = UIHudScreen::instance.Get();
    hud->OnClickReset();
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    StartRound();
    input.Release();
    Seconds(5.0f);
    const int attempts = GameEvents::persistentAttempts();
    ASSERT_TRUE(hud->homeButton->Click());
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    EXPECT_TRUE(finishes.empty());
    EXPECT_EQ(GameEvents::persistentAttempts(), attempts);
    EXPECT_EQ(GameManager::currentLevel()->numAttempts(), 0);
    // The board is laid out afresh and the timer shows the full round again.
    Frames(1);
    EXPECT_EQ(GameManager::currentObjectGroupInstance->numCollectedObjects(), 38);
    EXPECT_EQ(Label(), "30");
}

}  // namespace
