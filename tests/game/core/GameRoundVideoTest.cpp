// Rounds with the revive video through the real ad policy and the mediation stand-in: a round
// lost by time, revived by a watched video and won; and a revive video whose success comes
// after the round was won, which changes nothing. Each checks the states the game passed
// through, the game's events in order, the money and what was saved when the round ended.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UISelectable.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObjectGroup.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIHudTimer.h"
#include "game/screens/UIReviveScreen.h"
#include "services/ABTestManager.h"
#include "tests/game/GameServicesFixture.h"

namespace {

const char* Name(GameEvents::State s) {
    switch (s) {
        case GameEvents::State::INIT: return "INIT";
        case GameEvents::State::MENU: return "MENU";
        case GameEvents::State::PLAYING: return "PLAYING";
        case GameEvents::State::PAUSED: return "PAUSED";
        case GameEvents::State::COMPLETE: return "COMPLETE";
        case GameEvents::State::PROGRESS_REVIEW: return "PROGRESS_REVIEW";
    }
    return "?";
}

class GameRoundVideoTest : public GameServicesFixture {
protected:
    void SetUp() override {
        GameServicesFixture::SetUp();
        if (HasFatalFailure()) return;
        // Each event with the state the game is in when it is raised.
        auto log = [this](const char* event) { events.push_back(std::string(event) + " " + Name(GameEvents::state)); };
        subscriptions = {GameEvents::onReset.Add([log] { log("reset"); }),
                         GameEvents::onEnterGameplay.Add([log] { log("gameplay"); }),
                         GameEvents::onEnterPaused.Add([log] { log("paused"); }),
                         GameEvents::onLevelWin.Add([log] { log("win"); }),
                         GameEvents::onLevelFail.Add([log] { log("fail"); })};
    }
    void TearDown() override {
        if (subscriptions.size() == 5) Unsubscribe();
        GameServicesFixture::TearDown();
    }
    void Unsubscribe() {
        GameEvents::onReset.Remove(subscriptions[0]);
        GameEvents::onEnterGameplay.Remove(subscriptions[1]);
        GameEvents::onEnterPaused.Remove(subscriptions[2]);
        GameEvents::onLevelWin.Remove(subscriptions[3]);
        GameEvents::onLevelFail.Remove(subscriptions[4]);
    }

    // A round on the first level whose 30 s run out with the thumb off the joystick; the
    // revive offer is up after the 1.5 s pause.
    void RunOutOfTime() {
        LoadScene(0);
        ASSERT_EQ(TavikRemoteConfig::ABTestManager::firstReviveLevel, 0);
        input.Press(pressPoint);
        Frames(1);
        input.Release();
        Frames(60 * 30 + 95);
        ASSERT_TRUE(UIReviveScreen::IsShowing());
    }
    // The last object of the board falls in.
    static void SwallowTheLastObject() {
        GenericObjectGroup& group = *GameManager::currentObjectGroupInstance;
        PlayerCharacter::numPiecesCollected = group.totalNumObjects() - 1;
        engine::SceneObject* block = group.spawnedObjects[0]->sceneObject();
        block->SetActive(false);
        GameEvents::EnterConsumeBlock(block);
    }
    std::vector<std::string> events;
    std::vector<engine::Subscription> subscriptions;
};

TEST_F(GameRoundVideoTest, LostByTimeRevivedByAWatchedVideoAndWon) {
    ASSERT_NO_FATAL_FAILURE(RunOutOfTime());
    engine::Ref<Level> firstLevel(GameManager::currentLevel());
    Currency::playerMoney()->Set(25);
    UIReviveScreen& revive = *UIReviveScreen::instance;
    ASSERT_TRUE(revive.keepPlayingButton->Click());
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 1u);
    // The video plays for 2 s; its reward is decided a second after it closes.
    Frames(60 * 2);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PAUSED);
    Frames(60 * 2);
    ASSERT_EQ(GameEvents::state, GameEvents::State::PLAYING);
    EXPECT_FALSE(UIReviveScreen::IsShowing());
    // A full countdown again, and the heart's drain, long over, failed nothing.
    EXPECT_GE(UIHudTimer::instance->shownSeconds(), 29);
    Frames(60 * 3);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);

    SwallowTheLastObject();
    EXPECT_EQ(GameEvents::state, GameEvents::State::COMPLETE);
    Frames(60);
    EXPECT_EQ(events, (std::vector<std::string>{"reset MENU", "gameplay PLAYING", "paused PAUSED", "gameplay PLAYING",
                                                "win COMPLETE"}));
    // The video cost nothing.
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 25.0);
    // A finished round is counted and saved; a revived round is not a failed attempt.
    ASSERT_TRUE(firstLevel);
    EXPECT_EQ(firstLevel->numAttempts(), 0);
    EXPECT_EQ(GameEvents::persistentAttempts(), 1);
}

TEST_F(GameRoundVideoTest, ARevivedVideoThatSucceedsAfterTheRoundWasWonChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(RunOutOfTime());
    UIReviveScreen& revive = *UIReviveScreen::instance;
    ASSERT_TRUE(revive.keepPlayingButton->Click());
    Frames(30);
    // The last object, still falling when the timer ran out, lands while the video plays.
    SwallowTheLastObject();
    EXPECT_EQ(GameEvents::state, GameEvents::State::COMPLETE);
    EXPECT_FALSE(UIReviveScreen::IsShowing());
    Frames(60 * 4);  // the video ends and its reward comes
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 1u);
    EXPECT_EQ(GameEvents::state, GameEvents::State::COMPLETE);
    EXPECT_FALSE(UIReviveScreen::IsShowing());
    EXPECT_EQ(events, (std::vector<std::string>{"reset MENU", "gameplay PLAYING", "paused PAUSED", "win COMPLETE"}));
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 0.0);
    EXPECT_EQ(GameEvents::persistentAttempts(), 1);
    EXPECT_EQ(LevelDatabase::currentLevelIndex(), 0);
}

}  // namespace
