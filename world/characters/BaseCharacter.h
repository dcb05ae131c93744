#pragma once
// BaseCharacter: every character of the game, the player's hole included: an entity with
// health whose optional modules are switched on by flags at creation, whose equipment and
// skill stats are summed into final stats (maximum health, a speed factor), and which offers
// body-part positions, freezing, turning, teleporting, animation forwarding and a death hook.
//
// Sections:
//   1. Scene fields (speed, module flags and modules)
//   2. Run-time state (animation, modifiers, combined stats, freezing)
//   3. Stats and speed
//   4. Body parts
//   5. Turning, teleporting, animation forwarding, freezing, death
//
// The chain: Entity -> BaseHealthEntity -> BaseCharacter -> GameCharacter ->
// BasePlayerCharacter -> BaseJoystickControlledPlayerCharacter -> the game's player.
//
// Creation (OnCreate; a subclass does its own steps first, then calls this):
//   1. each module whose flag is set, in the order activities, held objects, dialog,
//      currencies, item inventory, resource inventory, equipment, level and experience,
//      skills, cosmetics, ragdoll, is initialised and registered with the entity (the field's
//      module, else the first one below the character, else a new one); a module whose flag is
//      clear is neither initialised nor registered, so it neither loads nor saves;
//   2. the health module is registered and the saved record is loaded into every module (saves
//      asked for during the load are held back until the whole record is in);
//   3. health gets the character's providers, OnDeath is hooked to its death, and maximum
//      health and health become baseHealth;
//   4. equipment and skill stats join combinedStats, whose changes call OnStatsChanged, which
//      runs once.
// Start (OnStart): the first CharacterAnimation among the active children (the character's
// own object included) becomes `animation`, and the actions waiting for it run. Without one
// an error is logged and those actions keep waiting.
//
// A character without an animation rig answers its own transform and position for every body
// part, so damage numbers, pickups and effects still have a place to go.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "framework/animation/GenericAnimation.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/data/StatCollection.h"
#include "framework/persistence/BaseHealthEntity.h"
#include "framework/persistence/EntityLevelXP.h"

namespace engine {
class Transform;
}

class CharacterAnimation;
class CharacterActivities;
class CharacterHoldObjects;
class CharacterDialog;
class CharacterEquipment;
class CharacterCosmetics;
class CharacterRagdoll;
class EntityItemInventory;
class EntitySkillCollection;

namespace Tavik::Core {

class BaseCharacter : public BaseHealthEntity {
public:
    using Callback = std::function<void()>;

    BaseCharacter();
    ~BaseCharacter() override;

    // ---- 1. Scene fields ------------------------------------------------------------------

    // World units per second before the modifiers.
    float baseSpeed = 5.0f;

    bool useActivitiesModule = true;
    engine::Ref<CharacterActivities> activities;
    bool useHoldObjectsModule = true;
    engine::Ref<CharacterHoldObjects> holdObjects;
    bool useCharacterDialogModule = true;
    engine::Ref<CharacterDialog> dialog;
    bool useCurrencyInventoryModule = true;
    engine::Ref<EntityCurrencyInventory> currencies;
    bool useResourceInventoryModule = true;
    engine::Ref<EntityResourceInventory> resourceInventory;
    bool useItemInventoryModule = true;
    engine::Ref<EntityItemInventory> itemInventory;
    bool useCharacterEquipmentModule = true;
    engine::Ref<CharacterEquipment> equipment;
    bool useLevelXPModule = true;
    engine::Ref<EntityLevelXP> levelXP;
    bool useSkillCollectionModule = true;
    engine::Ref<EntitySkillCollection> skills;
    bool useCharacterCosmeticsModule = true;
    engine::Ref<CharacterCosmetics> cosmetics;
    bool useRagdollModule = true;
    engine::Ref<CharacterRagdoll> ragdoll;

    // ---- 2. Run-time state ----------------------------------------------------------------

    // Found at start; none until then, and for a character without one.
    engine::Ref<CharacterAnimation> animation;
    // A factor that subclasses set (the AI does).
    float speedModifier = 1.0f;
    // 1 + "speed.boost" / 100 of the final stats; set by OnStatsChanged.
    float statSpeedModifier = 1.0f;
    // The equipment and skill stats, summed on every read. Held by pointer: the collection's
    // hooks refer to it, so it never moves; a caller may replace it.
    std::unique_ptr<CombinedStatCollection> combinedStats = std::make_unique<CombinedStatCollection>();
    // Actions waiting for `animation`, in the order queued.
    std::vector<Callback> _DoWhenCharacterAnimationIsSet;

    // Changes only through SetFrozen.
    bool isFrozen() const { return isFrozen_; }

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;

    // ---- 3. Stats and speed ---------------------------------------------------------------

    // baseSpeed x speedModifier x statSpeedModifier, times the lowest SLOWED value of the
    // health module's effects while there is one.
    virtual float speed() const;
    // A fresh collection from combinedStats: "damage" x (1 + "damage.boost" / 100) and
    // ("health" + baseHealth) x (1 + "health.boost" / 100).
    virtual UnsafeStatCollection finalStats() const;
    // Maximum health (and health) from the final stats, then the stat speed factor.
    virtual void OnStatsChanged();

    // ---- 4. Body parts --------------------------------------------------------------------

    // The character's position plus 2 units straight up.
    virtual engine::Vector3 positionAboveCharacter() const;
    virtual engine::Vector3 positionHead() const;
    virtual engine::Vector3 positionBody() const;
    virtual engine::Vector3 positionLeftHand() const;
    virtual engine::Vector3 positionRightHand() const;
    virtual engine::Vector3 positionLeftFoot() const;
    virtual engine::Vector3 positionRightFoot() const;
    // The humanoid bones Head, Spine, LeftHand, RightHand, LeftFoot, RightFoot of the
    // animation's state machine; the character's own transform when it has none.
    virtual engine::Transform* transformHead() const;
    virtual engine::Transform* transformBody() const;
    virtual engine::Transform* transformLeftHand() const;
    virtual engine::Transform* transformRightHand() const;
    virtual engine::Transform* transformLeftFoot() const;
    virtual engine::Transform* transformRightFoot() const;

    // ---- 5. Turning, teleporting, animation, freezing, death ------------------------------

    // Faces the point at the character's own height, world up kept up.
    virtual void LookAt(engine::Vector3 target);
    virtual void Teleport(engine::Vector3 pos);
    // Forwarded to `animation`; nothing without one.
    virtual void PlayAnimation(const std::string& type, float speed = 1.0f, bool overrideCurrentForce = true,
                               Callback onAnimationComplete = {}, Callback onAnimationHit = {});
    virtual void PlayAnimation(const std::string& type, Callback onAnimationComplete,
                               Callback onAnimationHit = {});
    virtual bool IsPlayingAnimation(const std::string& type) const;
    // Hooked to the health module's death; nothing here.
    virtual void OnDeath() {}
    // Sets isFrozen, zeroes the movement animation speed (on freezing and unfreezing alike),
    // and turns towards the point when one is given.
    virtual void SetFrozen(bool frozen, std::optional<engine::Vector3> lookAtWorldPosition = std::nullopt);

    // Runs the action now when the animation is known, else once the start has found it.
    void DoWhenCharacterAnimationIsSet(Callback action);

protected:
    // Plays "Death" with `end` as its completion, and calls `end` again `graceSeconds` after the
    // clip's length, or on the scheduler's next step when there is no "Death" clip to play, so
    // a death whose clip never reports its end still ends. `end` must act only once per death
    // (a death serial guards it).
    void PlayDeathAnimation(const Callback& end, float graceSeconds);

    bool isFrozen_ = false;

private:
    engine::Transform* Bone(engine::HumanBodyBones bone) const;
    engine::Vector3 BonePosition(engine::HumanBodyBones bone) const;
};

}  // namespace Tavik::Core
