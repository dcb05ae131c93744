/*
 * Turns the damage step of an attack into particles and tracers made through BaseFXManager. The
 * melee and tracer kinds share one lookup for the spot on the target. The tracer kind also depends
 * on Initialize having named its weapon, since it reads that weapon's model copies and owner.
 */
#include "world/items/WeaponAttackFX.h"

#include <optional>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/persistence/BaseHealthEntity.h"
#include "world/characters/GameCharacter.h"
#include "world/items/Weapon.h"
#include "world/progression/BaseFXManager.h"

ENGINE_REGISTER(WeaponAttackFX, engine::DataAsset);
ENGINE_REGISTER(WeaponAttackFXMelee, WeaponAttackFX);
ENGINE_REGISTER(WeaponAttackFXTracer, WeaponAttackFX);

namespace {

// Where effects on the target go: its health's damage-effect position, when it has one.
std::optional<engine::Vector3> DamageEffectPosition(Tavik::Core::BaseHealthEntity* target) {
    if (!target) return std::nullopt;
    Tavik::Core::Damageable* health = target->health();
    // An empty result means no target or no health on it, and the callers then make no hit
    // particle.
    if (!health) return std::nullopt;
    // A position function set on the health takes precedence over the target's own position.
    if (health->GetDamageEffectPosition) return health->GetDamageEffectPosition();
    return target->transform()->position();
}

}  // namespace

void WeaponAttackFX::Fields(engine::FieldVisitor& v) {
    DataAsset::Fields(v);
    v("weapon", weapon);
}

void WeaponAttackFXMelee::OnDealDamage(Tavik::Core::BaseHealthEntity* target) {
    if (std::optional<engine::Vector3> at = DamageEffectPosition(target))
        Tavik::Core::BaseFXManager::MakeMeleeHitParticle(*at);
}

void WeaponAttackFXTracer::Fields(engine::FieldVisitor& v) {
    WeaponAttackFX::Fields(v);
    v("color", color);
}

void WeaponAttackFXTracer::OnDealDamage(Tavik::Core::BaseHealthEntity* target) {
    Tavik::ItemSystem::Weapon* served = weapon.Get();
    if (!served) return;
    GameCharacter* wearer = served->owner.Get();
    // The blood is made inside the loop, so two models with muzzles give two tracers and two blood
    // particles, and a weapon without a muzzle gives neither.
    for (const Tavik::ItemSystem::Weapon::WeaponEquipModel& model : served->models) {
        const WeaponModel* copy = model.item.Get();
        const engine::Transform* muzzle = copy ? copy->muzzlePoint.Get() : nullptr;
        if (!muzzle) continue;
        const engine::Vector3 start = muzzle->position();
        const engine::Vector3 forward = wearer ? wearer->transform()->forward() : engine::Vector3::forward();
        // Without a target the end lies one forward vector ahead, so subtracting the start below
        // leaves just the direction.
        const engine::Vector3 end = target ? target->transform()->position() : start + forward;
        // Dropping the height difference keeps the tracer level: from (0, 1.5, 0) to (3, 0.5, 4)
        // the vector is (3, 0, 4).
        Tavik::Core::BaseFXManager::MakeWeaponTracer(start, engine::Vector3(end.x - start.x, 0, end.z - start.z), color);
        if (std::optional<engine::Vector3> at = DamageEffectPosition(target))
            Tavik::Core::BaseFXManager::MakeBloodHitParticle(*at);
    }
}
