// The hole on the game's scene: its speed and scale from the size value, a too-big object that
// stays on the floor until the hole has grown, the sats counter (the 25th object asks for a
// reward; a request that never confirms gives its objects back), and the win that needs at
// least every object.

#include <gtest/gtest.h>

#include "engine/loop/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIHoleSizeProgress.h"
#include "tests/game/GameSceneFixture.h"

namespace {

class PlayerCharacterTest : public GameSceneFixture {
protected:
    PlayerCharacter* Hole() const { return PlayerCharacter::localPlayer.Get(); }
    GenericObject* FirstOfGroup(int group) const {
        for (const auto& o : GameManager::currentObjectGroupInstance->spawnedObjects)
            if (o->sceneObject()->GetComponent<GenericObjectData>()->group == group) return o.Get();
        return nullptr;
    }
    void StartRound() {
        input.Press(pressPoint);
        Frames(1);
        input.Release();
        Frames(1);
        ASSERT_EQ(GameEvents::state, GameEvents::State::PLAYING);
    }
};

TEST_F(PlayerCharacterTest, SpeedAndScaleFollowTheSizeValue) {
    LoadScene(0);
    PlayerCharacter* hole = Hole();
    const float base = hole->baseSpeed;
    EXPECT_FLOAT_EQ(hole->speed(), base);
    UIHoleSizeProgress::level = 10;
    EXPECT_FLOAT_EQ(hole->speed(), base * 1.4f);
    UIHoleSizeProgress::level = 20;
    EXPECT_FLOAT_EQ(hole->speed(), base * 1.4f);
    UIHoleSizeProgress::level = 0;

    auto material = hole->holeInterior->sharedMaterial();
    hole->SetScale(1.0f);
    EXPECT_NEAR(hole->transform()->localScale().x, 2.3f, 1e-5f);
    EXPECT_FLOAT_EQ(material->GetFloat("_FadeStrength"), 1.0f);
    hole->SetScale(1.29f);
    EXPECT_FLOAT_EQ(material->GetFloat("_FadeStrength"), 0.42f);
    hole->SetScale(0.0f);
    EXPECT_NEAR(hole->transform()->localScale().x, PlayerCharacter::minScale, 1e-6f);
    EXPECT_FLOAT_EQ(material->GetFloat("_FadeStrength"), 3.0f);
}

TEST_F(PlayerCharacterTest, AnObjectTooBigForTheOpeningStaysOnTheFloorUntilTheHoleGrows) {
    LoadScene(0);
    GenericObject* soda = FirstOfGroup(3);
    ASSERT_NE(soda, nullptr);
    StartRound();
    const engine::Vector3 at = soda->transform()->position();
    Hole()->Teleport({at.x, 0.0f, at.z});
    Frames(60);
    EXPECT_TRUE(soda->sceneObject()->activeSelf());
    EXPECT_GT(soda->transform()->position().y, 0.0f);
    // Four size steps' worth of upgrade: the opening is now wide enough.
    GameManager::instance()->sizeUpgrade->SetLevel(4);
    Hole()->Teleport({soda->transform()->position().x, 0.0f, soda->transform()->position().z});
    Frames(90);
    EXPECT_FALSE(soda->sceneObject()->activeSelf());
    // Its neighbours may go with it; the soda pays its group, 3.
    EXPECT_GE(PlayerCharacter::numPiecesCollected, 1);
    EXPECT_GE(PlayerCharacter::moneyCollected, 3.0);
}

TEST_F(PlayerCharacterTest, TheTwentyFifthObjectAsksForSatsAndAnUnconfirmedRequestGivesItsCountBack) {
    LoadScene(0);
    PlayerCharacter::SetSATRunningBlockCount(23);
    GenericObjectGroup& group = *GameManager::currentObjectGroupInstance;
    auto swallow = [&](int i) {
        engine::SceneObject* block = group.spawnedObjects[i]->sceneObject();
        block->SetActive(false);
        GameEvents::EnterConsumeBlock(block);
    };
    swallow(0);
    EXPECT_EQ(PlayerCharacter::SATRunningBlockCount(), 24);
    swallow(1);
    EXPECT_EQ(PlayerCharacter::SATRunningBlockCount(), 0);
    swallow(2);
    EXPECT_EQ(PlayerCharacter::SATRunningBlockCount(), 1);
    // No backend answers here: once the request's time is up its 25 objects count again.
    engine.AdvanceRealTime(PlayerCharacter::kPayoutConfirmSeconds + 1.0);
    Frames(2);
    EXPECT_EQ(PlayerCharacter::SATRunningBlockCount(), 26);
}

TEST_F(PlayerCharacterTest, TheRoundIsWonWhenTheCountReachesTheBoardEvenIfItOvershoots) {
    LoadScene(0);
    StartRound();
    GenericObjectGroup& group = *GameManager::currentObjectGroupInstance;
    PlayerCharacter::numPiecesCollected = group.totalNumObjects();
    engine::SceneObject* block = group.spawnedObjects[0]->sceneObject();
    block->SetActive(false);
    GameEvents::EnterConsumeBlock(block);
    EXPECT_EQ(GameEvents::state, GameEvents::State::COMPLETE);
}

}  // namespace
