/*
 * Follows enemies from their entry in a static registry, through waiting, chasing and attacking,
 * to their removal after death. Each test places its characters, advances the engine in steps of a
 * quarter second and reads the outcome from the current job's name, the navigation agent, the
 * animator and the registry. While an enemy attacks or is dead it has no current job, so a null
 * job is a state of its own here. The registry is shared by all enemies, so whatever a test
 * creates must be gone before the next one counts.
 */
#include "world/characters/BaseEnemyCharacter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "tests/world/characters/AIFixture.h"
#include "world/characters/CharacterAnimation.h"
#include "world/characters/EnemyCharacter.h"
#include "world/characters/jobs/WaitJob.h"

namespace {

using Tavik::Core::BaseEnemyCharacter;

class BaseEnemyCharacterTest : public worldtest::AIFixture {
protected:
    // Runs before the log member and the base fixture are torn down, so objects are destroyed
    // while both still exist. It also takes the remaining enemies out of the static registry.
    ~BaseEnemyCharacterTest() override { DestroyAllObjects(); }

    // An enemy has the equipment module by default but no weapon in it. Passing false for
    // withEquipment removes the module itself, which is a separate case for the enemy's decisions.
    EnemyCharacter* MakeEnemy(const std::string& name, engine::Vector3 at, bool withDeathClip = true,
                              bool withEquipment = true) {
        return MakeWalker<EnemyCharacter>(
            name, [&](EnemyCharacter& c) { c.useCharacterEquipmentModule = withEquipment; }, true, at, withDeathClip);
    }
    Tavik::Core::BasePlayerCharacter* MakePlayer(engine::Vector3 at) {
        engine::SceneObject* object = engine::SceneObject::Create("Player");
        object->transform()->SetPosition(at);
        return Make<Tavik::Core::BasePlayerCharacter>("player", [](auto& c) { ModulesOff(c); }, object);
    }
    // A Ref turns false once its object is destroyed, so this can still be asked when a raw
    // pointer would dangle.
    static bool Gone(const engine::Ref<EnemyCharacter>& enemy) { return !enemy; }

    engine::LogCapture log;
};

TEST_F(BaseEnemyCharacterTest, TheRegistryFindsTheNearestLiveEnemyFirstEnabledOnTies) {
    // West and east are both two units from the origin, so only their order in the registry can
    // decide between them.
    EnemyCharacter* west = MakeEnemy("west", {-2, 0, 0});
    EnemyCharacter* east = MakeEnemy("east", {2, 0, 0});
    EnemyCharacter* far = MakeEnemy("far", {9, 0, 0});
    Frames(1);
    EXPECT_EQ(BaseEnemyCharacter::objects.size(), 3u);
    EXPECT_EQ(BaseEnemyCharacter::FindNearest({0, 0, 0}), west);
    EXPECT_EQ(BaseEnemyCharacter::FindNearest({1, 0, 0}), east);

    west->SetEnabled(false);
    EXPECT_EQ(BaseEnemyCharacter::FindNearest({0, 0, 0}), east);
    west->SetEnabled(true);  // enabled again: now registered last
    EXPECT_EQ(BaseEnemyCharacter::FindNearest({0, 0, 0}), east);

    east->health()->TakeDamage(1000);
    EXPECT_EQ(BaseEnemyCharacter::FindNearest({1, 0, 0}), west);
    // Passing false lets dead enemies count too: east is one unit away and west three, so the dead
    // one wins.
    EXPECT_EQ(BaseEnemyCharacter::FindNearest({1, 0, 0}, false), east);
    engine::DestroyImmediate(far->sceneObject());
    // West and the dead east remain. Dying doesn't remove an enemy from the registry; disabling or
    // destroying it does.
    EXPECT_EQ(BaseEnemyCharacter::objects.size(), 2u);
}

TEST_F(BaseEnemyCharacterTest, AnEnemyWithoutAWeaponOrEquipmentKeepsWaiting) {
    MakePlayer({1, 0, 0});
    EnemyCharacter* unarmed = MakeEnemy("unarmed", {0, 0, 0});
    EnemyCharacter* bare = MakeEnemy("bare", {0, 0, 1}, true, false);
    // Two seconds with a player close by, long enough for several decisions. The error about
    // missing equipment must still be logged just once.
    Frames(8);
    for (EnemyCharacter* enemy : {unarmed, bare}) {
        ASSERT_NE(enemy->jobManager->CurrentJob(), nullptr);
        EXPECT_EQ(enemy->jobManager->CurrentJob()->GetName(), "Wait Job");
        EXPECT_FALSE(enemy->target);
    }
    EXPECT_EQ(log.Count(engine::LogType::Error, "has no equipment module"), 1);
}

TEST_F(BaseEnemyCharacterTest, AgentSpeedFollowsTheModifierOnlyAndFrozenEnemiesShowNoMovement) {
    EnemyCharacter* enemy = MakeEnemy("runner", {0, 0, 0});
    Frames(1);
    EXPECT_FLOAT_EQ(enemy->agent->speed, 5.0f);
    enemy->SetSpeedModifier(0.5f);
    EXPECT_FLOAT_EQ(enemy->agent->speed, 2.5f);
    // The agent holds its own copy of the speed, refreshed by SetSpeedModifier. Writing baseSpeed
    // directly leaves that copy at 2.5.
    enemy->baseSpeed = 8.0f;  // not seen until the next call
    EXPECT_FLOAT_EQ(enemy->agent->speed, 2.5f);

    // With its jobs cancelled, the enemy won't replace the destination set by hand below.
    enemy->CancelAllJobs();
    ASSERT_TRUE(enemy->agent->SetDestination({10, 0, 0}));
    Frames(1);
    engine::Animator* animator = enemy->animation->animator.Get();
    // The animation gets the agent's speed as a share of the current baseSpeed: 2.5 / 8 = 0.3125.
    EXPECT_NEAR(animator->GetFloat("Speed"), 2.5f / 8.0f, 1e-4f);
    enemy->SetFrozen(true);
    Frames(1);
    // Freezing silences the animation but doesn't halt the agent, which is still under way.
    EXPECT_GT(enemy->agent->velocity().magnitude(), 0.0f);
    EXPECT_EQ(animator->GetFloat("Speed"), 0.0f);

    enemy->Teleport({0, 0, 4});
    EXPECT_EQ(enemy->transform()->position(), engine::Vector3(0, 0, 4));
    // The old path is dropped, otherwise the agent would walk on from the new place towards the
    // earlier destination.
    EXPECT_FALSE(enemy->agent->hasPath());
}

// An enemy is destroyed when its "Death" ends, and also when that end never comes.
TEST_F(BaseEnemyCharacterTest, ADeadEnemyIsDestroyedWithOrWithoutItsDeathClip) {
    engine::Ref<EnemyCharacter> clip = MakeEnemy("clip", {0, 0, 0});
    engine::Ref<EnemyCharacter> noClip = MakeEnemy("noClip", {3, 0, 0}, false);
    engine::Ref<EnemyCharacter> cutOff = MakeEnemy("cutOff", {6, 0, 0});
    Frames(1);
    for (const auto& enemy : {clip, noClip, cutOff}) enemy->health()->TakeDamage(1000);
    EXPECT_EQ(clip->jobManager->CurrentJob(), nullptr);
    EXPECT_FALSE(clip->agent->enabled());
    EXPECT_TRUE(clip->IsPlayingAnimation("Death"));
    // Removed after the death began, so the enemy is already waiting for an end that can't be
    // reported any more.
    engine::DestroyImmediate(cutOff->animation.Get());  // its clip never reports an end

    Frames(1);
    // With no clip to wait for, the enemy goes on the next frame.
    EXPECT_TRUE(Gone(noClip));
    EXPECT_FALSE(Gone(clip));
    EXPECT_EQ(BaseEnemyCharacter::FindNearest({0, 0, 0}, false), clip.Get());

    Frames(7);  // 2 s: the clip's end
    EXPECT_TRUE(Gone(clip));
    EXPECT_FALSE(Gone(cutOff));
    // Twelve frames since the deaths make three seconds: two for the clip and one of grace.
    Frames(4);  // a grace second later
    EXPECT_TRUE(Gone(cutOff));
    EXPECT_EQ(BaseEnemyCharacter::FindNearest({0, 0, 0}, false), nullptr);
    EXPECT_TRUE(BaseEnemyCharacter::objects.empty());
}

}  // namespace

#include "world/items/CharacterEquipment.h"
#include "world/items/Weapon.h"

namespace {

// Waits, chases a player who walks away (repathing), hits, stops while the player is frozen,
// chases again; a weapon taken off mid-chase sends it back to waiting.
TEST_F(BaseEnemyCharacterTest, AnArmedEnemyChasesHitsAndWaitsWhileThePlayerIsFrozen) {
    auto* player = MakePlayer({5, 0, 0});
    EnemyCharacter* enemy = MakeEnemy("brute", {0, 0, 0});
    auto weapon = std::make_unique<Tavik::ItemSystem::Weapon>();
    weapon->damageTiming = Tavik::ItemSystem::Weapon::DamageTiming::INSTANT;
    weapon->animationSequence = "";
    // Half a second is two frames, so the four frames run after the freeze are enough for the
    // attack to finish and control to return.
    weapon->delayAfterAttackFinished = 0.5f;
    enemy->equipment->EquipItem("weapon", std::move(weapon));
    Frames(2);
    EXPECT_EQ(enemy->jobManager->CurrentJob()->GetName(), "Wait Job");  // 5 units: out of reach

    // At 2.5 units the player is within the range where the enemy takes a target, yet far enough
    // away that it has to walk first.
    player->transform()->SetPosition({2.5f, 0, 0});
    Frames(1);
    ASSERT_EQ(enemy->jobManager->CurrentJob()->GetName(), "Move To Object");
    EXPECT_EQ(enemy->target.Get(), player);
    // Arrived: no job while the attack runs, turned to face the player.
    ASSERT_TRUE(engine.RunUntil([&] { return enemy->jobManager->CurrentJob() == nullptr; }, 40, 0.25f));
    EXPECT_GT(enemy->transform()->forward().x, 0.9f);

    player->SetFrozen(true);
    Frames(4);  // control comes back, the target is frozen: waiting
    EXPECT_EQ(enemy->jobManager->CurrentJob()->GetName(), "Wait Job");
    // A frozen player is given up as a target and not merely left alone, so the chase after
    // unfreezing starts with a new search.
    EXPECT_FALSE(enemy->target);
    player->SetFrozen(false);
    Frames(1);
    EXPECT_EQ(enemy->jobManager->CurrentJob()->GetName(), "Move To Object");

    // Taken off during the chase, so the enemy has to notice the loss while a move is under way.
    // The player stays near at 2.9 units, which leaves the missing weapon as the reason for going
    // back to waiting.
    enemy->equipment->DequipItem("weapon");
    player->transform()->SetPosition({2.9f, 0, 0});
    ASSERT_TRUE(engine.RunUntil([&] { return enemy->jobManager->CurrentJob()->GetName() == "Wait Job"; }, 40, 0.25f));
}

}  // namespace
