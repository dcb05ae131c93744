#pragma once
// Weapon: an equipable item that attacks. Put on, it shows its models on the wearer's
// skeleton and takes a private copy of its attack effects; an attack plays its clip, deals
// the damage record built from the wearer's stats at the clip's hit (or at once) and hands
// control back to the caller when it is over. Enemies are its callers: they wait until a
// weapon is worn, walk to their target within attackDistance and call ExecuteAttack with
// checkAttackDistance false.
//
// Sections:
//   1. Fields and records
//   2. Equipping
//   3. Attacking and the damage record
//
// An attack always ends: its damage step runs at most once and control returns at most once,
// after delayAfterAttackFinished real seconds. When the clip never reports its hit or its end
// (no animation, a clip the preset lacks, a clip cut off), both run once the clip's own
// length and attackGraceSeconds have passed, or at once without a clip. Each attack keeps its
// own state, so the late steps of an earlier attack never touch a later one. A target
// destroyed before the hit counts as no target; a wearer destroyed before the hit or before
// the delay ends gets no damage step and no call back. A missing returnControl is nothing to
// call.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "world/characters/Damage.h"
#include "world/items/Item.h"
#include "world/items/WeaponAttackFX.h"
#include "world/items/WeaponModel.h"

class IReadableStatCollection;
namespace Tavik::Core {
class BaseHealthEntity;
}

namespace Tavik::ItemSystem {

class Weapon : public GameEquipableItem {
public:
    // ---- 1. Fields and records ------------------------------------------------------------

    enum class DamageTiming : std::int32_t { INSTANT = 0, FROM_ANIMATION = 1 };

    // One model shown on the wearer.
    struct WeaponEquipModel {
        engine::HumanBodyBones bone = engine::HumanBodyBones::RightHand;
        // The model's template; saved as "template", which C++ keeps as a keyword.
        engine::Ref<WeaponModel> itemTemplate;
        // The copy made for the wearer; none until made.
        engine::Ref<WeaponModel> item;

        // The bone and template of `other`, without its copy.
        static WeaponEquipModel CopyOf(const WeaponEquipModel& other) {
            WeaponEquipModel copy;
            copy.bone = other.bone;
            copy.itemTemplate = other.itemTemplate;
            return copy;
        }
        void Fields(engine::FieldVisitor& v);
    };

    // Reach in world units.
    float attackDistance = 1.0f;
    DamageTiming damageTiming = DamageTiming::FROM_ANIMATION;
    std::string animationSequence = "Punch";
    // Real seconds before control returns to the caller.
    float delayAfterAttackFinished = 0.0f;
    // The attack effects: the authored asset until the weapon is put on, then its own copy.
    engine::Ref<WeaponAttackFX> fx;
    std::vector<WeaponEquipModel> models;
    // Real seconds after the clip's own length at which an attack whose clip never reported
    // its end finishes anyway.
    float attackGraceSeconds = 0.5f;

    Weapon() = default;
    // Removes the model copies it made.
    ~Weapon() override;

    void Fields(engine::FieldVisitor& v) override;
    const std::type_info& itemType() const override;
    std::string itemTypeString() const override { return "Weapon"; }
    // The fresh copy's models have no copies of their own yet.
    void OnInstanceInitialized() override;

    // ---- 2. Equipping ---------------------------------------------------------------------

    // A private copy of fx (freeing the one of an earlier equip), then, once the wearer's
    // animation is known, the model copies (made once, under their bones) are shown.
    void OnEquip() override;
    // Hides the model copies; they stay attached.
    void OnDequip() override;

    // ---- 3. Attacking and the damage record -----------------------------------------------

    // One attack on `target` (or none). With checkAttackDistance and a target beyond
    // attackDistance, the attack goes on without a target.
    virtual void ExecuteAttack(Tavik::Core::BaseHealthEntity* target, std::function<void()> returnControl,
                               bool checkAttackDistance);
    // Deals GetDamage() from the wearer to the target's health at the target's position.
    virtual void DealDamage(Tavik::Core::BaseHealthEntity* target);
    // The damage record for the wearer; `stats` none means the wearer's combined stats. The
    // base damage is always the wearer's final "damage". Ice, fire and area parts follow
    // "ice.damage", "fire.damage" and "explosive.damage"; the area damage's percentage reads
    // "damage.explosive".
    virtual Damage GetDamage(const IReadableStatCollection* stats = nullptr);

private:
    struct Attack;
    void ShowModels();
    // The hit step of one attack: damage and effects, once.
    void DoDamage(Attack& attack);
    static void Hit(const std::shared_ptr<Attack>& attack);
    static void Finish(const std::shared_ptr<Attack>& attack);

    std::unique_ptr<WeaponAttackFX> ownFx_;
    bool isEquipped_ = false;
};

std::span<const engine::EnumEntry> EnumNamesOf(Weapon::DamageTiming);

}  // namespace Tavik::ItemSystem
