/*
 * Runs an enemy as a loop of jobs and callbacks: waiting ends in a chase, the chase in an attack,
 * and the end of the attack in a new chase. Each step checks the target and the weapon again,
 * since either may have changed while the last job ran. The callbacks hold a Ref to the enemy and
 * test it first, so one that runs after the enemy is gone does nothing. Enabling and disabling
 * keep the static registry that FindNearest searches.
 */
#include "world/characters/BaseEnemyCharacter.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "world/characters/jobs/MoveToObjectJob.h"
#include "world/characters/jobs/WaitJob.h"
#include "world/items/CharacterEquipment.h"
#include "world/items/Weapon.h"

ENGINE_REGISTER(Tavik::Core::BaseEnemyCharacter, Tavik::Core::BaseAICharacter);

namespace Tavik::Core {

namespace {

// ---- The worn weapon ----------------------------------------------------------------------
// Read afresh at every step: a weapon can be taken off between two of them.
bool HasWeapon(const CharacterEquipment* gear) { return gear && gear->hasWeaponEquipped(); }
float WeaponReach(const CharacterEquipment* gear) {
    const ItemSystem::Weapon* weapon = gear ? gear->currentWeapon() : nullptr;
    return weapon ? weapon->attackDistance : 0.0f;
}
// The weapon's attack, which hands control back when it is over; false without a weapon.
bool Attack(CharacterEquipment* gear, BaseHealthEntity* target, std::function<void()> returnControl) {
    ItemSystem::Weapon* weapon = gear ? gear->currentWeapon() : nullptr;
    // On false, returnControl has not been handed on and will never be called, so the caller must
    // give the enemy its next job itself.
    if (!weapon) return false;
    weapon->ExecuteAttack(target, std::move(returnControl), false);
    return true;
}
}  // namespace

BaseEnemyCharacter* BaseEnemyCharacter::FindNearest(engine::Vector3 point, bool isNotDead) {
    BaseEnemyCharacter* nearest = nullptr;
    float best = 0.0f;
    for (const engine::Ref<BaseEnemyCharacter>& ref : objects) {
        BaseEnemyCharacter* enemy = ref.Get();
        if (!enemy) continue;
        if (isNotDead) {
            const Damageable* hp = enemy->health();
            // An enemy without a health module counts as living and stays a candidate.
            if (hp && hp->isDead()) continue;
        }
        // Squared distances sort the same way as real ones and need no square root: 3 and 4 units
        // compare as 9 and 16.
        const float distance = (enemy->transform()->position() - point).sqrMagnitude();
        if (!nearest || distance < best) {
            nearest = enemy;
            best = distance;
        }
    }
    return nearest;
}

void BaseEnemyCharacter::Fields(engine::FieldVisitor& v) {
    BaseAICharacter::Fields(v);
    v("aggroRadius", aggroRadius);
    v("weaponBaseDamage", weaponBaseDamage);
    v("deathGraceSeconds", deathGraceSeconds);
}

void BaseEnemyCharacter::OnEnabled() {
    BaseAICharacter::OnEnabled();
    objects.emplace_back(this);
}

void BaseEnemyCharacter::OnDisabled() {
    BaseAICharacter::OnDisabled();
    auto it = std::find_if(objects.begin(), objects.end(),
                           [this](const engine::Ref<BaseEnemyCharacter>& ref) { return ref.Get() == this; });
    // Erasing shifts the later entries, so code looping over objects must not disable an enemy on
    // the way.
    if (it != objects.end()) objects.erase(it);
}

void BaseEnemyCharacter::OnStart() {
    BaseAICharacter::OnStart();
    WaitForTarget();
}

bool BaseEnemyCharacter::TargetIsFair() const {
    const BasePlayerCharacter* player = target.Get();
    if (!player || player->isFrozen()) return false;
    const Damageable* hp = player->health();
    return !(hp && hp->isDead());
}

void BaseEnemyCharacter::WaitForTarget() {
    target.Reset();
    engine::Ref<BaseEnemyCharacter> self(this);
    AssignJob(std::make_shared<WaitJob>(
        [self] { return self && self->DoWaitForTarget(); },
        [self] {
            if (self) self->OnFoundTarget();
        }));
}

bool BaseEnemyCharacter::DoWaitForTarget() {
    CharacterEquipment* gear = equipment.Get();
    if (!gear) {
        if (!reportedNoEquipment_) {
            // The wait asks this question every frame, so the flag keeps the error from filling
            // the log.
            reportedNoEquipment_ = true;
            engine::Debug::LogError("Enemy " + sceneObject()->name + " has no equipment module and cannot attack");
        }
        return false;
    }
    if (!HasWeapon(gear)) return false;
    BasePlayerCharacter* player = BasePlayerCharacter::localPlayer.Get();
    if (!player) return false;
    const float distance = (player->transform()->position() - transform()->position()).sqrMagnitude();
    // Both sides are squared. With a radius of 3, a player 2.9 units away gives 8.41 < 9 and is
    // noticed, while one at exactly 3 is not.
    if (!(distance < aggroRadius * aggroRadius)) return false;
    const Damageable* hp = player->health();
    if ((hp && hp->isDead()) || player->isFrozen()) return false;
    target = player;
    return true;
}

void BaseEnemyCharacter::OnFoundTarget() {
    // An attack can hand control back after its owner has died; stopping here keeps a dead enemy
    // from taking up a new chase.
    if (const Damageable* hp = health(); hp && hp->isDead()) return;
    CharacterEquipment* gear = equipment.Get();
    if (!TargetIsFair() || !HasWeapon(gear)) {
        WaitForTarget();
        return;
    }
    engine::Ref<BaseEnemyCharacter> self(this);
    // The reach is read once, as the walk begins, so a weapon swapped on the way does not change
    // where this walk stops.
    AssignJob(std::make_shared<MoveToObjectJob>(target->transform(), WeaponReach(gear), [self] {
        if (self) self->OnArriveAtTarget();
    }));
}

void BaseEnemyCharacter::OnArriveAtTarget() {
    CharacterEquipment* gear = equipment.Get();
    engine::Ref<BaseEnemyCharacter> self(this);
    // Going back to OnFoundTarget skips the aggroRadius test, so a player once noticed is chased
    // at any distance until TargetIsFair fails or the weapon is gone.
    auto returnControl = [self] {
        if (self) self->OnFoundTarget();
    };
    if (!TargetIsFair() || !Attack(gear, target.Get(), returnControl)) WaitForTarget();
}

void BaseEnemyCharacter::OnDeath() {
    const std::uint64_t death = ++deathCount_;
    CancelAllJobs();
    if (engine::NavMeshAgent* navigation = agent.Get()) {
        navigation->ResetPath();
        navigation->SetEnabled(false);
    }
    engine::Ref<BaseEnemyCharacter> self(this);
    // The number of this death is captured by value: a callback from death 1 that runs when
    // deathCount_ is already 2 does nothing.
    auto destroyIfStillThisDeath = [self, death] {
        if (BaseEnemyCharacter* enemy = self.Get(); enemy && enemy->deathCount_ == death)
            engine::Destroy(enemy->sceneObject());
    };

    PlayDeathAnimation(destroyIfStillThisDeath, deathGraceSeconds);
}

}  // namespace Tavik::Core
