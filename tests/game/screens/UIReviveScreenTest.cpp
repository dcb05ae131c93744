// The revive offer on the game's scene: its text, declining, letting the heart drain (one fail,
// 5.5 s after the offer), and a win while it is up, after which the drain does nothing.

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIReviveScreen.h"
#include "services/ABTestManager.h"
#include "tests/game/GameSceneFixture.h"

using TavikRemoteConfig::ABTestManager;

namespace {

class UIReviveScreenTest : public GameSceneFixture {
protected:
    UIReviveScreenTest() {
        finished = GameEvents::onLevelComplete.Add([this](GameEvents::FinishState f) { finishes.push_back(f); });
    }
    ~UIReviveScreenTest() override {
        GameEvents::onLevelComplete.Remove(finished);
        ABTestManager::ResetToDefaults();
    }
    // A round whose timer has run out, with the offer up.
    void RunOutOfTime(int roundSeconds = 30) {
        ABTestManager::firstReviveLevel = 0;
        input.Press(pressPoint);
        Frames(1);
        input.Release();
        Frames(60 * roundSeconds + 95);
        ASSERT_TRUE(UIReviveScreen::IsShowing());
    }
    UIReviveScreen& Revive() { return *UIReviveScreen::instance; }

    std::vector<GameEvents::FinishState> finishes;
    engine::Subscription finished;
};

TEST_F(UIReviveScreenTest, TheOfferNamesTheRoundsSecondsAndATimerVideosToo) {
    LoadScene(0);
    GameEvents::EnterTimerRVWatched();
    RunOutOfTime(38);
    EXPECT_EQ(Revive().reviveSecondsText->text, "+38 SECONDS");
}

TEST_F(UIReviveScreenTest, DecliningFailsTheRound) {
    LoadScene(0);
    RunOutOfTime();
    ASSERT_TRUE(Revive().noThanksButton->Click());
    EXPECT_FALSE(UIReviveScreen::IsShowing());
    EXPECT_EQ(finishes, std::vector<GameEvents::FinishState>{GameEvents::FinishState::FAIL});
}

TEST_F(UIReviveScreenTest, TheDrainedHeartFailsOnceFiveAndAHalfSecondsAfterTheOffer) {
    LoadScene(0);
    RunOutOfTime();
    Frames(60 * 5);
    EXPECT_TRUE(finishes.empty());
    Frames(60);
    EXPECT_EQ(finishes, std::vector<GameEvents::FinishState>{GameEvents::FinishState::FAIL});
    Frames(60 * 6);
    EXPECT_EQ(finishes.size(), 1u);
}

TEST_F(UIReviveScreenTest, AWinWhileTheOfferIsUpHidesItAndItsDrainFailsNothingLater) {
    LoadScene(0);
    RunOutOfTime();
    // The last object falls in during the offer.
    GenericObjectGroup& group = *GameManager::currentObjectGroupInstance;
    PlayerCharacter::numPiecesCollected = group.totalNumObjects() - 1;
    engine::SceneObject* block = group.spawnedObjects[0]->sceneObject();
    block->SetActive(false);
    GameEvents::EnterConsumeBlock(block);
    EXPECT_FALSE(UIReviveScreen::IsShowing());
    EXPECT_EQ(finishes, std::vector<GameEvents::FinishState>{GameEvents::FinishState::WIN});
    // Back to the menu and into the next round before the heart would have drained.
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    Frames(60 * 7);
    EXPECT_EQ(finishes.size(), 1u);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
}

}  // namespace
