// The game manager and the gift spawner on the game's scene: nothing saved on a first run
// until an upgrade changes; a size upgrade bought in the menu grows the hole and saves; a won
// level saves every upgrade at level 0 and clears the money; a gift every few finished rounds.

#include <gtest/gtest.h>

#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "game/core/FXManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/play/SATSGiftSpawnerManager.h"
#include "tests/game/GameSceneFixture.h"

namespace {

class GameManagerTest : public GameSceneFixture {
protected:
    static std::string SavedUpgrades() { return engine::PreferenceStore::Current().GetString("upgrades.level"); }
};

TEST_F(GameManagerTest, UpgradesAreSavedOnlyWhenTheyChangeAndAWinResetsThem) {
    LoadScene(0);
    EXPECT_FALSE(engine::PreferenceStore::Current().HasKey("upgrades.level"));
    const float before = PlayerCharacter::localPlayer->transform()->localScale().x;
    const int effects = FXManager::sizeUpCount;
    GameManager::instance()->sizeUpgrade->SetLevel(1);
    EXPECT_GT(PlayerCharacter::localPlayer->transform()->localScale().x, before);
    // The hole's growth plays one, the size button's label the other.
    EXPECT_EQ(FXManager::sizeUpCount, effects + 2);
    EXPECT_EQ(SavedUpgrades(), R"({"speed":{"level":0},"time":{"level":0},"size":{"level":1}})");

    Currency::playerMoney()->Set(120);
    LevelDatabase::AdvanceCurrentLevel();
    EXPECT_EQ(LevelDatabase::currentLevelIndex(), 1);
    EXPECT_EQ(SavedUpgrades(), R"({"speed":{"level":0},"time":{"level":0},"size":{"level":0}})");
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 0.0);
}

TEST_F(GameManagerTest, SavedUpgradesAreLoadedAtStart) {
    engine::PreferenceStore::Current().SetString("upgrades.level", R"({"time":{"level":2}})");
    LoadScene(0);
    EXPECT_EQ(GameManager::instance()->timeUpgrade->level(), 2);
    EXPECT_EQ(GameManager::instance()->speedUpgrade->level(), 0);
}

TEST_F(GameManagerTest, AGiftAppearsAfterEnoughFinishedRoundsAndGoesAtTheNextReset) {
    LoadScene(0);
    auto* spawner = engine::FindObjectOfType<SATSGiftSpawnerManager>();
    ASSERT_NE(spawner, nullptr);
    // Without remote configuration the field's value holds until the first answer.
    EXPECT_FLOAT_EQ(spawner->attemptFrequency, 2.0f);
    spawner->attemptFrequency = 3.0f;
    for (int round = 0; round < 3; ++round) {
        GameEvents::state = GameEvents::State::PLAYING;
        GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
        GameEvents::EnterReset(true);
        Frames(1);
        if (round < 2) {
            EXPECT_FALSE(spawner->initGift) << round;
        }
    }
    ASSERT_TRUE(spawner->initGift);
    EXPECT_EQ(GameEvents::persistentAttempts(), 0);
    engine::Ref<engine::SceneObject> gift = spawner->initGift;
    GameEvents::state = GameEvents::State::PLAYING;
    GameEvents::EnterReset(true);
    Frames(1);
    EXPECT_FALSE(gift);
    EXPECT_FALSE(spawner->initGift);
}

}  // namespace
