/*
 * Builds a character out of optional modules and keeps its health and speed in step with its
 * stats. Creation registers the modules, lets the base class load the record, wires health to the
 * character's body, then combines the stat sources and listens for changes. Start finds the
 * animation and runs the actions that were waiting for it. From then on a stat change goes through
 * OnStatsChanged, which refreshes maximum health and the cached speed factor that speed()
 * multiplies in. Body part lookups fall back to the character's own transform when there is no
 * bone.
 */
#include "world/characters/BaseCharacter.h"

// Sections:
//   1. Registration and fields
//   2. Creation and start
//   3. Stats and speed
//   4. Body parts
//   5. Turning, teleporting, animation, freezing

#include <utility>

#include "engine/log/Debug.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"
#include "world/characters/CharacterActivities.h"
#include "world/characters/CharacterAnimation.h"
#include "world/characters/CharacterCosmetics.h"
#include "world/characters/CharacterDialog.h"
#include "world/characters/CharacterHoldObjects.h"
#include "world/characters/CharacterRagdoll.h"
#include "world/items/CharacterEquipment.h"
#include "world/items/EntityItemInventory.h"
#include "world/items/EntitySkillCollection.h"

ENGINE_REGISTER(Tavik::Core::BaseCharacter, Tavik::Core::BaseHealthEntity);

namespace Tavik::Core {

// ---- 1. Registration and fields ---------------------------------------------------------

BaseCharacter::BaseCharacter() = default;
BaseCharacter::~BaseCharacter() = default;

void BaseCharacter::Fields(engine::FieldVisitor& v) {
    BaseHealthEntity::Fields(v);
    v("baseSpeed", baseSpeed);
    v("useActivitiesModule", useActivitiesModule);
    v("activities", activities);
    v("useHoldObjectsModule", useHoldObjectsModule);
    v("holdObjects", holdObjects);
    v("useCharacterDialogModule", useCharacterDialogModule);
    v("dialog", dialog);
    v("useCurrencyInventoryModule", useCurrencyInventoryModule);
    v("currencies", currencies);
    v("useResourceInventoryModule", useResourceInventoryModule);
    v("resourceInventory", resourceInventory);
    v("useItemInventoryModule", useItemInventoryModule);
    v("itemInventory", itemInventory);
    v("useCharacterEquipmentModule", useCharacterEquipmentModule);
    v("equipment", equipment);
    v("useLevelXPModule", useLevelXPModule);
    v("levelXP", levelXP);
    v("useSkillCollectionModule", useSkillCollectionModule);
    v("skills", skills);
    v("useCharacterCosmeticsModule", useCharacterCosmeticsModule);
    v("cosmetics", cosmetics);
    v("useRagdollModule", useRagdollModule);
    v("ragdoll", ragdoll);
    v("animation", animation);
    v("speedModifier", speedModifier);
    v("statSpeedModifier", statSpeedModifier);
    v("isFrozen", isFrozen_);
}

// ---- 2. Creation and start --------------------------------------------------------------

namespace {

// Registers the field's module when its flag is set; a clear flag leaves the field as it is
// (a module placed in the scene stays unregistered: no owner, no load, no save).
template <class T>
void InitializeIfUsed(Entity& entity, bool used, engine::Ref<T>& field) {
    // A module already placed in the field is handed over for registration, and the field then
    // takes whatever InitializeModule returns.
    if (used) field = entity.InitializeModule<T>(field.Get());
}

}  // namespace

void BaseCharacter::OnCreate() {
    // The item inventory comes before the resource inventory here, unlike the field order:
    // the record's members follow this order.
    InitializeIfUsed(*this, useActivitiesModule, activities);
    InitializeIfUsed(*this, useHoldObjectsModule, holdObjects);
    InitializeIfUsed(*this, useCharacterDialogModule, dialog);
    InitializeIfUsed(*this, useCurrencyInventoryModule, currencies);
    InitializeIfUsed(*this, useItemInventoryModule, itemInventory);
    InitializeIfUsed(*this, useResourceInventoryModule, resourceInventory);
    InitializeIfUsed(*this, useCharacterEquipmentModule, equipment);
    InitializeIfUsed(*this, useLevelXPModule, levelXP);
    InitializeIfUsed(*this, useSkillCollectionModule, skills);
    InitializeIfUsed(*this, useCharacterCosmeticsModule, cosmetics);
    InitializeIfUsed(*this, useRagdollModule, ragdoll);

    // Health joins the modules, then the whole record is loaded into all of them.
    BaseHealthEntity::OnCreate();

    // Health can be looked up only now, after the base creation. These callbacks hold a checked
    // reference instead of a bare pointer, so one called after the character is gone answers with
    // a zero position or plain red.
    if (Damageable* hp = health()) {
        engine::Ref<BaseCharacter> self(this);
        hp->GetPosition = [self] { return self ? self->transform()->position() : engine::Vector3::zero(); };
        hp->GetDamageEffectPosition = [self] {
            return self ? self->positionHead() : engine::Vector3::zero();
        };
        hp->GetDamageNumberPosition = [self] {
            return self ? self->positionAboveCharacter() : engine::Vector3::zero();
        };
        hp->GetDamageNumberColor = [self] {
            return self ? self->damageNumberColor : engine::Color(1, 0, 0, 1);
        };
        hp->onDeath.Add(this, [this] { OnDeath(); });
        // A first value from baseHealth alone; OnStatsChanged at the end of this method replaces
        // it with the one that includes stats and boosts.
        hp->SetMaxHealth(baseHealth, true);
    }

    // The test is on the reference and not on the use flag, so equipment placed in the scene adds
    // its stats even when its module is switched off.
    if (CharacterEquipment* worn = equipment.Get()) combinedStats->Combine(worn->stats, true);
    if (EntitySkillCollection* held = skills.Get()) combinedStats->Combine(held->stats, true);

    // Subscribed after the combining, so the two steps above cannot set off OnStatsChanged
    // half-way; the direct call below then covers the finished collection once.
    combinedStats->onCollectionChanged.Add(this, [this] { OnStatsChanged(); });
    OnStatsChanged();
}

void BaseCharacter::OnStart() {
    BaseHealthEntity::OnStart();
    // Until this lookup actions can only queue up, so anything that needs the animation earlier
    // has to go through DoWhenCharacterAnimationIsSet.
    animation = sceneObject()->GetComponentInChildren<CharacterAnimation>();
    if (!animation) {
        engine::Debug::LogError("Character animation cannot be found on " + sceneObject()->name);
        // The waiting actions stay queued here and are not run, so code that depends on one of
        // them gets no call.
        return;
    }
    // Swapped out first: an action that queues another one finds the animation set and runs
    // it at once, so the list being walked never changes.
    std::vector<Callback> waiting;
    waiting.swap(_DoWhenCharacterAnimationIsSet);
    engine::Ref<BaseCharacter> self(this);
    for (Callback& action : waiting) {
        // Checked before each action, because the one before it may have destroyed this character.
        if (!self) return;
        if (action) action();
    }
}

// Runs the action before returning when the animation is known, otherwise queues it for OnStart.
// Callers must cope with both, and an empty action is ignored.
void BaseCharacter::DoWhenCharacterAnimationIsSet(Callback action) {
    if (!action) return;
    if (animation) {
        action();
        return;
    }
    _DoWhenCharacterAnimationIsSet.push_back(std::move(action));
}

// ---- 3. Stats and speed -----------------------------------------------------------------

float BaseCharacter::speed() const {
    // The factors multiply: base 4, modifier 1, stat factor 1.5 and a slow of 0.5 give 3. Several
    // slows do not stack; with 0.5 and 0.8 active only the lowest, 0.5, counts.
    float value = baseSpeed * speedModifier * statSpeedModifier;
    if (const Damageable* hp = health()) {
        if (hp->affects.HasAffect(DamageableAffects::Type::SLOWED))
            value *= static_cast<float>(hp->affects.GetLowestAffectValue(DamageableAffects::Type::SLOWED));
    }
    return value;
}

UnsafeStatCollection BaseCharacter::finalStats() const {
    UnsafeStatCollection stats = combinedStats ? combinedStats->stats() : UnsafeStatCollection();
    // Damage 40 with a boost of 25 becomes 50. The boost entries stay in the result, so a caller
    // must not apply them a second time.
    stats.SetStat("damage",
                  stats.GetStatValue("damage") * (1.0 + stats.GetStatValue("damage.boost") / 100.0));
    // baseHealth is added before the boost and so is boosted too: a stat of 20, a base of 100 and
    // a boost of 50 give 180.
    stats.SetStat("health", (stats.GetStatValue("health") + baseHealth) *
                                (1.0 + stats.GetStatValue("health.boost") / 100.0));
    return stats;
}

void BaseCharacter::OnStatsChanged() {
    // Every stat change refills health to the new maximum.
    if (Damageable* hp = health()) hp->SetMaxHealth(finalStats().GetStatValue("health"), true);
    // Cached so that speed() need not rebuild the final stats on each call. It is only as fresh as
    // the last run of this method.
    statSpeedModifier = static_cast<float>(finalStats().GetStatValueAsPercentageDt("speed.boost"));
}

// ---- 4. Body parts ----------------------------------------------------------------------

engine::Transform* BaseCharacter::Bone(engine::HumanBodyBones bone) const {
    // Three things may be missing: the animation, its animator, or the bone in that rig. In each
    // case the character's own transform is returned, so callers such as BonePosition use the
    // result without a null check.
    if (CharacterAnimation* anim = animation.Get()) {
        if (engine::Animator* machine = anim->animator.Get()) {
            if (engine::Transform* found = machine->GetBoneTransform(bone)) return found;
        }
    }
    return transform();
}

engine::Vector3 BaseCharacter::BonePosition(engine::HumanBodyBones bone) const {
    return Bone(bone)->position();
}

engine::Vector3 BaseCharacter::positionAboveCharacter() const {
    // Measured from the character's own position and not from the head bone, so the point does not
    // bob with the animation.
    return transform()->position() + engine::Vector3::up() * 2.0f;
}
engine::Vector3 BaseCharacter::positionHead() const {
    return BonePosition(engine::HumanBodyBones::Head);
}
engine::Vector3 BaseCharacter::positionBody() const {
    return BonePosition(engine::HumanBodyBones::Spine);
}
engine::Vector3 BaseCharacter::positionLeftHand() const {
    return BonePosition(engine::HumanBodyBones::LeftHand);
}
engine::Vector3 BaseCharacter::positionRightHand() const {
    return BonePosition(engine::HumanBodyBones::RightHand);
}
engine::Vector3 BaseCharacter::positionLeftFoot() const {
    return BonePosition(engine::HumanBodyBones::LeftFoot);
}
engine::Vector3 BaseCharacter::positionRightFoot() const {
    return BonePosition(engine::HumanBodyBones::RightFoot);
}
engine::Transform* BaseCharacter::transformHead() const {
    return Bone(engine::HumanBodyBones::Head);
}
engine::Transform* BaseCharacter::transformBody() const {
    return Bone(engine::HumanBodyBones::Spine);
}
engine::Transform* BaseCharacter::transformLeftHand() const {
    return Bone(engine::HumanBodyBones::LeftHand);
}
engine::Transform* BaseCharacter::transformRightHand() const {
    return Bone(engine::HumanBodyBones::RightHand);
}
engine::Transform* BaseCharacter::transformLeftFoot() const {
    return Bone(engine::HumanBodyBones::LeftFoot);
}
engine::Transform* BaseCharacter::transformRightFoot() const {
    return Bone(engine::HumanBodyBones::RightFoot);
}

// ---- 5. Turning, teleporting, animation, freezing ---------------------------------------

void BaseCharacter::LookAt(engine::Vector3 target) {
    const engine::Vector3 own = transform()->position();
    // The target's height is replaced by the character's own, so it turns without tilting: from
    // height 1, a target at (3, 5, 4) is looked at as (3, 1, 4).
    transform()->LookAt(engine::Vector3(target.x, own.y, target.z), engine::Vector3::up());
}

// Enough for a character that only its transform places; BaseAICharacter overrides it because an
// agent or mover has to be told of the jump.
void BaseCharacter::Teleport(engine::Vector3 pos) {
    transform()->SetPosition(pos);
}

void BaseCharacter::PlayAnimation(const std::string& type, float speed, bool overrideCurrentForce,
                                  Callback onAnimationComplete, Callback onAnimationHit) {
    // Without an animation both callbacks are dropped uncalled, so a caller that must continue
    // needs another way on, as PlayDeathAnimation has.
    if (CharacterAnimation* anim = animation.Get())
        anim->PlayAnimation(type, speed, overrideCurrentForce, std::move(onAnimationComplete),
                            std::move(onAnimationHit));
}

void BaseCharacter::PlayAnimation(const std::string& type, Callback onAnimationComplete,
                                  Callback onAnimationHit) {
    if (CharacterAnimation* anim = animation.Get())
        anim->PlayAnimation(type, std::move(onAnimationComplete), std::move(onAnimationHit));
}

// The end action is handed both to the clip and to a timer, so it can run twice and must be
// harmless the second time. The timer makes sure that a clip whose end never comes does not hold
// up the death.
void BaseCharacter::PlayDeathAnimation(const Callback& end, float graceSeconds) {
    static constexpr const char* kDeathClip = "Death";
    float clipSeconds = -1.0f;  // below 0: no clip will play
    if (CharacterAnimation* anim = animation.Get()) {
        if (anim->preset) {
            // An entry whose clipLength is below 0 is treated like a missing one: nothing plays.
            if (const AnimationPreset::AnimationData* clip = anim->preset->Find(kDeathClip))
                clipSeconds = clip->clipLength;
        }
    }
    if (clipSeconds >= 0.0f) PlayAnimation(kDeathClip, end);
    // A clip of 2 s with 0.5 s of grace gives a delay of 2.5 s. With no clip the delay is 0, as
    // there is nothing to wait for.
    CInvoker::InvokeDelayed(end, clipSeconds >= 0.0f ? clipSeconds + graceSeconds : 0.0f);
}

bool BaseCharacter::IsPlayingAnimation(const std::string& type) const {
    CharacterAnimation* anim = animation.Get();
    return anim && anim->IsPlayingAnimation(type);
}

void BaseCharacter::SetFrozen(bool frozen, std::optional<engine::Vector3> lookAtWorldPosition) {
    // The flag changes at once, while stopping the movement animation may wait for OnStart, so a
    // character can be frozen before it has started. The animation speed is zeroed on unfreezing
    // as well.
    isFrozen_ = frozen;
    engine::Ref<BaseCharacter> self(this);
    DoWhenCharacterAnimationIsSet([self] {
        if (!self) return;
        if (CharacterAnimation* anim = self->animation.Get()) anim->SetMovementAnimationSpeed(0.0f);
    });
    // Turning needs only the transform, so it is not put off with the animation; without a
    // position the character keeps its facing.
    if (lookAtWorldPosition) LookAt(*lookAtWorldPosition);
}

}  // namespace Tavik::Core
