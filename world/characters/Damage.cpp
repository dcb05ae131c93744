/*
 * Turns one Damage into effects on a target and on whatever stands around the hit point.
 * DealDamage first lets the dealer's stats change the base damage in place, then strikes the
 * target and may burn or ice it, and last hurts the damageables found within the area radius.
 * Kills from the direct hit and the area are gathered in one Result. The flag set at the end makes
 * each Damage good for a single call.
 */
#include "world/characters/Damage.h"

// Sections:
//   1. Fields and the random source
//   2. The stat stages
//   3. The hit on the target
//   4. The area stage

#include <algorithm>
#include <span>

#include "engine/log/Debug.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/NumberText.h"
#include "framework/animation/GameSettings.h"
#include "world/characters/GameCharacter.h"
#include "world/progression/BaseFXManager.h"

using Tavik::Core::Damageable;
using AffectType = DamageableAffects::Type;

// ---- 1. Fields and the random source ----------------------------------------------------

void Damage::Fields(engine::FieldVisitor& v) {
    v("baseDamage", baseDamage);
    v("allowCritical", allowCritical);
    v("aoeDamage", aoeDamage);
    v("aoeRadius", aoeRadius);
    v("aoeChance", aoeChance);
    v("fireDPS", fireDPS);
    v("fireTime", fireTime);
    v("fireChance", fireChance);
    v("iceSlowPercent", iceSlowPercent);
    v("iceTime", iceTime);
    v("iceChance", iceChance);
    v("dotSource", dotSource);
    v("showNumbers", showNumbers);
    v("dirty", dirty);
}

namespace {

// Every chance in DealDamage is drawn here, so setting RandomRange replaces the engine's random
// source for all of them.
float Roll(float min, float max) {
    return Damage::RandomRange ? Damage::RandomRange(min, max) : engine::Random::Range(min, max);
}

// The position and colour callbacks are optional on a damageable; without a colour the number is
// opaque red.
void ShowNumber(const Damageable& at, double amount, float up = 0.0f) {
    const engine::Vector3 where =
        at.GetDamageNumberPosition ? at.GetDamageNumberPosition() : engine::Vector3();
    const engine::Color color =
        at.GetDamageNumberColor ? at.GetDamageNumberColor() : engine::Color(1, 0, 0, 1);
    Tavik::Core::BaseFXManager::MakeFloatingText(where + engine::Vector3::up() * up,
                                                 engine::ToString(amount, "n0"), color);
}

// The caller picks the height, so that labels stand above the damage number, which is drawn at
// height 0.
void ShowText(const Damageable& at, const std::string& text, float up) {
    const engine::Vector3 where =
        at.GetDamageNumberPosition ? at.GetDamageNumberPosition() : engine::Vector3();
    const engine::Color color =
        at.GetDamageNumberColor ? at.GetDamageNumberColor() : engine::Color(1, 0, 0, 1);
    Tavik::Core::BaseFXManager::MakeFloatingText(where + engine::Vector3::up() * up, text, color);
}

// The direct hit and the area stage both report here, and the search keeps a damageable from being
// listed twice.
void AddKilled(Damage::Result& result, Damageable* killed) {
    for (const engine::Ref<Damageable>& already : result.killed)
        if (already.Get() == killed) return;
    result.killed.emplace_back(killed);
}

}  // namespace

Damage::Result Damage::DealDamage(GameCharacter* dealer, Damage& damage, engine::Vector3 hitPosition,
                                  Damageable* target) {
    Result result;
    // The stages below multiply baseDamage in place, so a second use would start from the raised
    // value: a critical hit that made 20 into 200 would make 200 into 2000. A used instance is
    // refused with an empty result.
    if (damage.dirty) {
        engine::Debug::LogError(
            "You are re-using a Damage() instance, this is not recommended and the damage is not being "
            "dealt!");
        return result;
    }
    // Handlers below may destroy either side; both are re-checked after each step that can.
    engine::Ref<GameCharacter> dealerRef(dealer);
    engine::Ref<Damageable> targetRef(target);
    engine::SceneObject* attacker = dealer ? dealer->sceneObject() : nullptr;
    engine::Ref<engine::SceneObject> attackerRef(attacker);

    // ---- 2. The stat stages -------------------------------------------------------------

    if (dealerRef && dealerRef->combinedStats && targetRef) {
        // These bonuses need both a dealer with stats and a target; an area hit without a target
        // skips them all, life steal included.
        const UnsafeStatCollection stats = dealerRef->combinedStats->stats();
        // The heal is worked out from the base damage as passed in, before the multipliers below:
        // 10 percent of 50 heals 5.
        const double lifeSteal = stats.GetStatValue("life.steal") / 100.0;
        if (lifeSteal > 0) {
            if (Damageable* own = dealerRef->health()) own->Heal(lifeSteal * damage.baseDamage);
        }
        const double stun = stats.GetStatValue("stun.chance");
        // The chance is a percentage held against a roll from 0 to 100. Testing for a positive
        // value first keeps a chance of 0 from passing on a roll of exactly 0, and spends no roll
        // on it.
        if (stun > 0 && stun >= Roll(0.0f, 100.0f) && targetRef)
            targetRef->affects.ApplyAffect(dealerRef.Get(), AffectType::STUNNED, 2.0f, 0.0, damage.dotSource);
        // No roll is made here: any positive value lands. It is read back further down when the
        // weakened one is itself the dealer.
        const double weaken = stats.GetStatValue("weaken");
        if (weaken > 0 && targetRef)
            targetRef->affects.ApplyAffect(dealerRef.Get(), AffectType::WEAKENED, 5.0f, weaken,
                                           damage.dotSource);
        bool criticalShown = false;
        if (damage.allowCritical && stats.GetStatValue("critical.chance") >= Roll(0.0f, 100.0f)) {
            result.isCritical = true;
            // The stat is a percentage on top of a fixed factor of ten: 20 base damage with
            // critical.damage at 50 becomes 20 x 10 x 1.5 = 300.
            damage.baseDamage =
                damage.baseDamage * 10.0 * (1.0 + stats.GetStatValue("critical.damage") / 100.0);
            if (damage.showNumbers && targetRef) {
                ShowText(*targetRef, "CRITICAL HIT", 0.5f);
                criticalShown = true;
            }
        }
        // Doubling applies after the critical, so both together turn that 300 into 600. Its label
        // moves up to 1.0 when the critical label already takes 0.5.
        const double doubleChance = stats.GetStatValue("double.damage.chance");
        if (doubleChance > 0 && doubleChance >= Roll(0.0f, 100.0f)) {
            damage.baseDamage *= 2.0;
            if (damage.showNumbers && targetRef)
                ShowText(*targetRef, "DOUBLE DPS", criticalShown ? 1.0f : 0.5f);
        }
    }

    // Weakness on the dealer needs no stats, so it is applied outside the block above: a highest
    // value of 25 leaves 600 x 0.75 = 450. Like the bonuses it changes only baseDamage; aoeDamage
    // stays as given.
    if (dealerRef) {
        if (Damageable* own = dealerRef->health(); own && own->affects.HasAffect(AffectType::WEAKENED))
            damage.baseDamage *= 1.0 - own->affects.GetHighestAffectValue(AffectType::WEAKENED) / 100.0;
    }

    // ---- 3. The hit on the target -------------------------------------------------------

    if (targetRef) {
        // Zero or negative base damage strikes nothing and shows no number, but fire and ice below
        // can still land.
        if (damage.baseDamage > 0) {
            if (targetRef->TakeDamage(damage.baseDamage, attackerRef.Get()))
                AddKilled(result, targetRef.Get());
            if (damage.showNumbers && targetRef) ShowNumber(*targetRef, damage.baseDamage);
        }
        // Fire and ice chances are fractions from 0 to 1, unlike the percentages of the stats, and
        // each has its own roll.
        if (targetRef && damage.fireDPS > 0 && Roll(0.0f, 1.0f) <= damage.fireChance) {
            targetRef->affects.ApplyAffect(dealerRef.Get(), AffectType::ON_FIRE, damage.fireTime,
                                           damage.fireDPS, damage.dotSource);
            targetRef->TakeDamageOverTime(attackerRef.Get(), damage.fireDPS, damage.fireTime, 0.5f,
                                          Type::FIRE, damage.dotSource);
        }
        if (targetRef && damage.iceSlowPercent > 0 && Roll(0.0f, 1.0f) <= damage.iceChance)
            targetRef->affects.ApplyAffect(dealerRef.Get(), AffectType::ICED, damage.iceTime,
                                           damage.iceSlowPercent, damage.dotSource);
    }

    // ---- 4. The area stage --------------------------------------------------------------

    if (damage.aoeRadius > 0) {
        const GameSettings* settings = GameSettings::instance();
        // The query takes a bit mask, not a layer number: layer 8 becomes 256, and without
        // settings layer 0 becomes 1.
        const int layerMask = 1 << (settings ? settings->layerHitbox : 0);
        const int found = engine::Physics::OverlapSphereNonAlloc(
            hitPosition, damage.aoeRadius, std::span<engine::Collider*>(damageResults), layerMask);
        // A damageable reached through several hit boxes is kept once, at its first collider,
        // so its size in colliders never multiplies the area damage.
        std::vector<engine::Ref<Damageable>> kept;
        for (int i = 0; i < found; ++i) {
            engine::Collider* collider = damageResults[static_cast<std::size_t>(i)];
            // The buffer outlives this call, so each slot read is emptied to leave no pointer to a
            // collider that may be destroyed later.
            damageResults[static_cast<std::size_t>(i)] = nullptr;
            if (!collider || !collider->sceneObject()) continue;
            Damageable* module = collider->sceneObject()->GetComponentInParent<Damageable>();
            if (!module || module->isDead()) continue;
            const bool seen =
                std::any_of(kept.begin(), kept.end(),
                            [module](const engine::Ref<Damageable>& k) { return k.Get() == module; });
            if (!seen) kept.emplace_back(module);
        }
        // The dealer is never hurt by the area of its own hit. Removing one entry is enough, since
        // the list has no duplicates.
        if (dealerRef) {
            if (Damageable* own = dealerRef->health()) {
                auto it = std::find_if(kept.begin(), kept.end(),
                                       [own](const engine::Ref<Damageable>& k) { return k.Get() == own; });
                if (it != kept.end()) kept.erase(it);
            }
        }
        // The target is not taken out of the list, so if it is alive and in range it takes the
        // area damage on top of the direct hit.
        if (damage.aoeDamage > 0) {
            for (const engine::Ref<Damageable>& candidate : kept) {
                Damageable* module = candidate.Get();
                if (!module || !module->GetPosition) continue;
                // The overlap goes by colliders but this test by position, so a large body that
                // only reaches into the sphere is spared. The distance must be strictly less than
                // the radius; with radius 3, one at exactly 3 is not hurt.
                if (!(engine::Vector3::Distance(module->GetPosition(), hitPosition) < damage.aoeRadius))
                    continue;
                if (!(Roll(0.0f, 1.0f) <= damage.aoeChance)) continue;
                if (module->TakeDamage(damage.aoeDamage, attackerRef.Get())) AddKilled(result, module);
                if (damage.showNumbers && candidate) ShowNumber(*module, damage.aoeDamage);
            }
        }
    }

    // This is set even when nothing was hit, so a caller needs a new Damage for every call.
    damage.dirty = true;
    return result;
}
