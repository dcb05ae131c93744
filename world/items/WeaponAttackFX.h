#pragma once
// Attack effects of a weapon: an asset that each weapon copies for itself when it is put on
// (Initialize then names the weapon it serves), called when an attack starts and when its
// damage is dealt.
//
// Sections:
//   1. WeaponAttackFX (nothing in either call)
//   2. WeaponAttackFXMelee (a melee hit where the target is hit)
//   3. WeaponAttackFXTracer (a level tracer from each model's muzzle, and blood on the target)

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/scene/DataAsset.h"

namespace Tavik::Core {
class BaseHealthEntity;
}
namespace Tavik::ItemSystem {
class Weapon;
}

// ---- 1. WeaponAttackFX ------------------------------------------------------------------

class WeaponAttackFX : public engine::DataAsset {
public:
    engine::Ref<Tavik::ItemSystem::Weapon> weapon;

    void Fields(engine::FieldVisitor& v) override;
    void Initialize(Tavik::ItemSystem::Weapon* served) { weapon = served; }

    // `target` may be none.
    virtual void OnExecuteAttack(Tavik::Core::BaseHealthEntity*) {}
    virtual void OnDealDamage(Tavik::Core::BaseHealthEntity*) {}
};

// ---- 2. WeaponAttackFXMelee -------------------------------------------------------------

class WeaponAttackFXMelee : public WeaponAttackFX {
public:
    // With a target: the melee hit particle at its damage-effect position.
    void OnDealDamage(Tavik::Core::BaseHealthEntity* target) override;
};

// ---- 3. WeaponAttackFXTracer ------------------------------------------------------------

class WeaponAttackFXTracer : public WeaponAttackFX {
public:
    engine::Color color = engine::Color(1, 1, 1, 1);

    void Fields(engine::FieldVisitor& v) override;
    // For each model copy of the weapon: a tracer from its muzzle towards the target (or
    // along the owner's forward direction), always level; then, with a target, blood at its
    // damage-effect position. Model records without a copy yet are skipped.
    void OnDealDamage(Tavik::Core::BaseHealthEntity* target) override;
};
