/*
 * Carries a weapon from being worn to the end of each attack. OnEquip clones the effects and has
 * ShowModels attach the model copies. ExecuteAttack makes one shared Attack record, which the clip
 * callbacks and a fallback timer capture; they all lead to Hit and Finish, in whatever order they
 * arrive. Finish runs Hit first if it has not happened yet and then schedules the return of
 * control. The hit itself goes through DoDamage to DealDamage, which builds its numbers with
 * GetDamage at that moment.
 */
#include "world/items/Weapon.h"

// Sections:
//   1. Fields and records
//   2. Equipping
//   3. Attacking and the damage record

#include <utility>

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/data/StatCollection.h"
#include "framework/persistence/BaseHealthEntity.h"
#include "framework/runtime/CInvoker.h"
#include "world/characters/CharacterAnimation.h"
#include "world/characters/GameCharacter.h"

ENGINE_REGISTER(Tavik::ItemSystem::Weapon, GameEquipableItem);

namespace Tavik::ItemSystem {

// ---- 1. Fields and records --------------------------------------------------------------

std::span<const engine::EnumEntry> EnumNamesOf(Weapon::DamageTiming) {
    static constexpr engine::EnumEntry names[] = {{"INSTANT", 0}, {"FROM_ANIMATION", 1}};
    return names;
}

void Weapon::WeaponEquipModel::Fields(engine::FieldVisitor& v) {
    v("bone", bone);
    v("template", itemTemplate);
    v("item", item);
}

Weapon::~Weapon() {
    // The copies sit under the wearer's bones, not under the weapon, so they have to be destroyed
    // explicitly. One that is already gone reads as none and is skipped.
    for (const WeaponEquipModel& model : models)
        if (WeaponModel* copy = model.item.Get()) engine::Destroy(copy->sceneObject());
}

void Weapon::Fields(engine::FieldVisitor& v) {
    GameEquipableItem::Fields(v);
    v("attackDistance", attackDistance);
    v("damageTiming", damageTiming);
    v("animationSequence", animationSequence);
    v("delayAfterAttackFinished", delayAfterAttackFinished);
    v("fx", fx);
    v("models", models);
    v("attackGraceSeconds", attackGraceSeconds);
}

const std::type_info& Weapon::itemType() const {
    return typeid(Weapon);
}

void Weapon::OnInstanceInitialized() {
    GameEquipableItem::OnInstanceInitialized();
    // Clears the item references taken over from the source weapon. If they stayed, ShowModels
    // would skip making copies for this weapon, and its destructor would destroy the copies of the
    // other one.
    for (WeaponEquipModel& model : models) model = WeaponEquipModel::CopyOf(model);
}

// ---- 2. Equipping -----------------------------------------------------------------------

void Weapon::OnEquip() {
    // Set before the callback is registered, because the callback shows nothing while this is
    // false, even if it runs at once.
    isEquipped_ = true;
    if (const WeaponAttackFX* source = fx.Get()) {
        // Copied before the old copy goes: on a re-equip `source` is that old copy.
        std::unique_ptr<WeaponAttackFX> copy = engine::Instantiate(*source);
        if (copy) {
            copy->Initialize(this);
            // fx is pointed at the new copy before the move below frees the previous one, so it
            // does not refer to a freed effect in between. If cloning fails, both stay as they
            // were.
            fx = copy.get();
            ownFx_ = std::move(copy);
        }
    }
    GameCharacter* wearer = owner.Get();
    if (!wearer) return;
    engine::Ref<Weapon> self(this);
    wearer->DoWhenCharacterAnimationIsSet([self] {
        // Taken off (or gone) before the animation was found: nothing to show.
        if (Weapon* weapon = self.Get(); weapon && weapon->isEquipped_) weapon->ShowModels();
    });
}

// Works in two passes: the first makes the copies that do not exist yet, the second shows every
// copy, including those OnDequip hid earlier.
void Weapon::ShowModels() {
    GameCharacter* wearer = owner.Get();
    CharacterAnimation* animation = wearer ? wearer->animation.Get() : nullptr;
    engine::Animator* animator = animation ? animation->animator.Get() : nullptr;
    for (WeaponEquipModel& model : models) {
        // A copy from an earlier equip is reused, so putting the weapon on again does not stack
        // models on the bone.
        if (model.item || !model.itemTemplate) continue;
        engine::Transform* bone = animator ? animator->GetBoneTransform(model.bone) : nullptr;
        // One missing bone does not stop the other models. The record keeps no copy, so the next
        // ShowModels tries it again.
        if (!bone) {
            engine::Debug::LogWarning("Weapon \"" + type + "\": the wearer has no bone " +
                                      std::string(engine::BoneName(model.bone)) + " for its model");
            continue;
        }
        WeaponModel* copy = engine::Instantiate(model.itemTemplate.Get(), bone, false);
        if (!copy) continue;
        copy->sceneObject()->SetActive(false);
        model.item = copy;
    }
    for (const WeaponEquipModel& model : models)
        if (WeaponModel* copy = model.item.Get()) copy->sceneObject()->SetActive(true);
}

void Weapon::OnDequip() {
    isEquipped_ = false;
    for (const WeaponEquipModel& model : models)
        if (WeaponModel* copy = model.item.Get()) copy->sceneObject()->SetActive(false);
}

// ---- 3. Attacking and the damage record -------------------------------------------------

struct Weapon::Attack {
    // Callbacks can outlive the weapon, the wearer and the target, so each is held as a Ref and
    // checked when a step runs.
    engine::Ref<Weapon> weapon;
    engine::Ref<GameCharacter> wearer;
    engine::Ref<Tavik::Core::BaseHealthEntity> target;
    std::function<void()> returnControl;
    // Taken from the weapon when the attack starts, so Finish needs nothing from a weapon that may
    // be gone.
    float delay = 0.0f;
    bool hit = false;
    bool finished = false;
};

void Weapon::Hit(const std::shared_ptr<Attack>& attack) {
    if (attack->hit) return;
    // Marked before the damage is dealt, so a call that comes back here from the damage or its
    // effects cannot hit twice.
    attack->hit = true;
    if (Weapon* weapon = attack->weapon.Get()) weapon->DoDamage(*attack);
}

void Weapon::Finish(const std::shared_ptr<Attack>& attack) {
    if (attack->finished) return;
    // A clip that ends without reporting its hit still deals its damage here, before control is
    // returned.
    Hit(attack);
    attack->finished = true;
    // The delayed call captures just the wearer and the callback, so it does not keep the attack
    // record alive through the delay.
    engine::Ref<GameCharacter> wearer = attack->wearer;
    std::function<void()> returnControl = attack->returnControl;
    Tavik::Core::CInvoker::InvokeDelayed(
        [wearer, returnControl] {
            if (wearer && returnControl) returnControl();
        },
        attack->delay);
}

void Weapon::DoDamage(Attack& attack) {
    if (!attack.wearer) return;
    // A target destroyed since the attack began reads as none here.
    Tavik::Core::BaseHealthEntity* target = attack.target.Get();
    if (target) DealDamage(target);
    // The target is read again because the damage just dealt may have destroyed it; the effects
    // then receive none.
    if (WeaponAttackFX* effects = fx.Get()) effects->OnDealDamage(attack.target.Get());
}

void Weapon::ExecuteAttack(Tavik::Core::BaseHealthEntity* target, std::function<void()> returnControl,
                           bool checkAttackDistance) {
    GameCharacter* wearer = owner.Get();
    if (!wearer) return;
    // The limit itself is still in reach: with attackDistance 1.0, a target at 1.0 is kept and one
    // at 1.2 is dropped.
    if (checkAttackDistance && target &&
        engine::Vector3::Distance(wearer->transform()->position(), target->transform()->position()) > attackDistance)
        target = nullptr;
    // The effects' start call runs other code that may destroy this weapon; self is checked
    // afterwards, before the members are used again.
    engine::Ref<Weapon> self(this);
    if (WeaponAttackFX* effects = fx.Get()) effects->OnExecuteAttack(target);
    if (!self || !wearer) return;
    if (target) wearer->LookAt(target->transform()->position());

    auto attack = std::make_shared<Attack>();
    attack->weapon = this;
    attack->wearer = wearer;
    attack->target = target;
    attack->returnControl = std::move(returnControl);
    attack->delay = delayAfterAttackFinished;

    // The damage is dealt inside this call, and the clip is only for show, with empty callbacks.
    // Control still returns through the delayed call in Finish.
    if (damageTiming == DamageTiming::INSTANT) {
        if (!animationSequence.empty()) wearer->PlayAnimation(animationSequence, 1.0f, true, {}, {});
        Finish(attack);
        return;
    }

    // Zero is kept as a valid clip length, hence the negative marker. With a clip of 1.2 seconds
    // and a grace of 0.5, the fallback below is set for 1.7 seconds; without a clip its delay is
    // 0.
    float clipSeconds = -1.0f;  // below 0: no clip will play
    if (CharacterAnimation* animation = wearer->animation.Get(); animation && animation->preset) {
        if (const AnimationPreset::AnimationData* clip = animation->preset->Find(animationSequence))
            clipSeconds = clip->clipLength;
    }
    // The first callback reports the clip's end and the second its hit. Swapping them would finish
    // the attack at the hit and leave the end with nothing to do.
    if (clipSeconds >= 0.0f)
        wearer->PlayAnimation(animationSequence, [attack] { Finish(attack); }, [attack] { Hit(attack); });
    // The clip's own end normally comes first; this one finds the attack finished then.
    Tavik::Core::CInvoker::InvokeDelayed([attack] { Finish(attack); }, clipSeconds >= 0.0f ? clipSeconds + attackGraceSeconds : 0.0f);
}

void Weapon::DealDamage(Tavik::Core::BaseHealthEntity* target) {
    if (!target) return;
    // Built at the hit, not at the start of the attack, so stat changes during the swing count.
    Damage damage = GetDamage();
    Damage::DealDamage(owner.Get(), damage, target->transform()->position(), target->health());
}

Damage Weapon::GetDamage(const IReadableStatCollection* stats) {
    GameCharacter* wearer = owner.Get();
    Damage damage;
    damage.baseDamage = wearer ? wearer->finalStats().GetStatValue("damage") : 0.0;
    // A passed collection replaces the combined stats for the ice, fire and area parts only.
    // Without either, the record keeps just its base damage.
    const IReadableStatCollection* source = stats ? stats : (wearer ? wearer->combinedStats.get() : nullptr);
    if (!source) return damage;
    if (const double ice = source->GetStatValue("ice.damage"); ice > 0) {
        // The stat value is used directly as the slow: an "ice.damage" of 30 gives iceSlowPercent
        // 30 for an iceTime of 3.
        damage.iceSlowPercent = ice;
        damage.iceTime = 3;
        damage.iceChance = 1;
    }
    if (source->GetStatValue("fire.damage") > 0) {
        damage.fireTime = 2;
        damage.fireChance = 1;
        // Scales with the base damage: a base of 50 and a returned factor of 0.2 give a fireDPS of
        // 10. With a base of 0 the fire does nothing per second, though its time and chance are
        // set.
        damage.fireDPS = damage.baseDamage * source->GetStatValueAsPercentageDt("fire.damage");
    }
    // The check reads "explosive.damage" and the percentage "damage.explosive", as the stats
    // have always been named.
    if (source->GetStatValue("explosive.damage") > 0) {
        damage.aoeRadius = 1.5f;
        damage.aoeChance = 1;
        damage.aoeDamage = damage.baseDamage * source->GetStatValueAsPercentageDt("damage.explosive");
    }
    return damage;
}

}  // namespace Tavik::ItemSystem
