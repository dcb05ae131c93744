/*
 * Switches a character between animated movement and a physical ragdoll, and pushes or pins its
 * body parts. Once the animation is known, the bones are looked up through the animator and their
 * rigid bodies collected in one list, which the other methods work on. Entries are weak in effect:
 * a body that is gone reads as null and is passed over. Methods that take a bone go through
 * FindRigidbodyFromBone, so a body outside the list is left alone even when the rig has it.
 */
#include "world/characters/CharacterRagdoll.h"

#include <algorithm>

#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/animation/GameSettings.h"
#include "world/characters/CharacterAnimation.h"

ENGINE_REGISTER(CharacterRagdoll, CharacterEntityModule);

using engine::HumanBodyBones;

namespace {

// Bones are registered in this order, torso before limbs, and that list order decides which joint
// DetachAll finds first.
constexpr HumanBodyBones kRagdollBones[] = {
    HumanBodyBones::Hips,          HumanBodyBones::Spine,         HumanBodyBones::Head,
    HumanBodyBones::LeftUpperArm,  HumanBodyBones::LeftLowerArm,  HumanBodyBones::LeftHand,
    HumanBodyBones::LeftUpperLeg,  HumanBodyBones::LeftLowerLeg,  HumanBodyBones::LeftFoot,
    HumanBodyBones::RightUpperArm, HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand,
    HumanBodyBones::RightUpperLeg, HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot,
};

}  // namespace

void CharacterRagdoll::Fields(engine::FieldVisitor& v) {
    CharacterEntityModule::Fields(v);
    v("ragdoll", ragdoll);
    v("startRagdolled", startRagdolled);
    v("anchor", anchor);
    v("animator", animator);
}

void CharacterRagdoll::Initialize(Tavik::Core::Entity* entity) {
    CharacterEntityModule::Initialize(entity);
    GameCharacter* character = owner();
    if (!character) return;
    // The callback may run after this call has returned, so it holds references it can test
    // instead of bare pointers.
    engine::Ref<CharacterRagdoll> self(this);
    engine::Ref<GameCharacter> who(character);
    character->DoWhenCharacterAnimationIsSet([self, who] {
        if (!self || !who) return;
        // The animator must be in place before the bones are registered, because BodyOfBone finds
        // them through it. Without an animation the field keeps what it had.
        if (CharacterAnimation* anim = who->animation.Get()) self->animator = anim->animator;
        if (self->ragdoll.empty())
            for (HumanBodyBones bone : kRagdollBones) self->TryToRegisterBone(bone);
        // This comes last because it acts on the bodies in the list; a body registered afterwards
        // would miss the start state.
        self->SetRagdoll(self->startRagdolled);
    });
}

engine::RigidBody* CharacterRagdoll::BodyOfBone(HumanBodyBones bone) const {
    engine::Animator* machine = animator.Get();
    engine::Transform* bones = machine ? machine->GetBoneTransform(bone) : nullptr;
    return bones ? bones->sceneObject()->GetComponent<engine::RigidBody>() : nullptr;
}

// A null body would match an entry whose body is gone, so callers check for null before asking.
bool CharacterRagdoll::IsRegistered(const engine::RigidBody* body) const {
    return std::any_of(ragdoll.begin(), ragdoll.end(), [body](const auto& known) { return known.Get() == body; });
}

void CharacterRagdoll::TryToRegisterBone(HumanBodyBones bone) {
    engine::RigidBody* body = BodyOfBone(bone);
    // A rig that maps two bones to one transform still has one body there.
    if (body && !IsRegistered(body)) ragdoll.emplace_back(body);
}

engine::RigidBody* CharacterRagdoll::FindRigidbodyFromBone(HumanBodyBones bone) const {
    engine::RigidBody* body = BodyOfBone(bone);
    return body && IsRegistered(body) ? body : nullptr;
}

bool CharacterRagdoll::IsPart(const engine::Collider& collider) const {
    const engine::RigidBody* body = collider.attachedRigidbody();
    return body && IsRegistered(body);
}

// One flag drives opposite switches: with on = true the animator, mover, agent and capsule are
// disabled and the bodies stop being kinematic; with false each of these is reversed. The animator
// has to stop, or it would keep posing the bones against the physics.
void CharacterRagdoll::SetRagdoll(bool on) {
    if (engine::Animator* machine = animator.Get()) machine->SetEnabled(!on);
    const GameSettings* settings = GameSettings::instance();
    // Without settings the bodies go to layer 0.
    const int layer = settings ? settings->layerRagdoll : 0;
    for (const auto& known : ragdoll) {
        engine::RigidBody* body = known.Get();
        if (!body) continue;
        body->SetIsKinematic(!on);
        body->sceneObject()->SetLayer(layer);
        body->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    }
    // Only the character's own object: the movement capsule, the collider it stands in and the
    // agent that walks it.
    GameCharacter* character = owner();
    // The animator and the bodies are already switched here, so a module without a character still
    // changes its ragdoll.
    if (!character) return;
    engine::SceneObject* own = character->sceneObject();
    if (auto* mover = own->GetComponent<engine::CharacterMover>()) mover->SetEnabled(!on);
    if (auto* agent = own->GetComponent<engine::NavMeshAgent>()) agent->SetEnabled(!on);
    if (auto* capsule = own->GetComponent<engine::CapsuleCollider>()) capsule->SetEnabled(!on);
}

// The layer holds until the next SetRagdoll, which puts the bodies back on the one from the
// settings.
void CharacterRagdoll::SetRagdollLayer(int layer) {
    for (const auto& known : ragdoll)
        if (engine::RigidBody* body = known.Get()) body->sceneObject()->SetLayer(layer);
}

void CharacterRagdoll::ThrowRagdoll(engine::Vector3 direction, float force) {
    const float length = direction.magnitude();
    // Dividing the force by the length normalises and scales in one step: direction (3, 0, 4) with
    // force 10 has length 5 and gives (6, 0, 8). The threshold keeps a near-zero length out of the
    // division. Each body gets the full push, not a share of it.
    const engine::Vector3 push = length > 1e-5f ? direction * (force / length) : engine::Vector3::zero();
    for (const auto& known : ragdoll)
        if (engine::RigidBody* body = known.Get()) body->AddForce(push, engine::ForceMode::Impulse);
}

// Unlike ThrowRagdoll this does not normalise: the length of the vector is the speed each body
// gets.
void CharacterRagdoll::SetVelocity(engine::Vector3 direction) {
    for (const auto& known : ragdoll)
        if (engine::RigidBody* body = known.Get()) body->SetVelocity(direction);
}

// A destroyed joint can still be listed on its object for a while. Skipping it lets AttachPartTo
// right after DetachPart add a fresh joint instead of setting up one about to vanish.
engine::FixedJoint* CharacterRagdoll::JointOf(const engine::RigidBody& body) {
    std::vector<engine::FixedJoint*> joints = body.sceneObject()->GetComponents<engine::FixedJoint>();
    for (engine::FixedJoint* joint : joints)
        if (!joint->isDestroying()) return joint;
    return nullptr;
}

void CharacterRagdoll::AttachPartTo(HumanBodyBones part, engine::RigidBody* connectedBody) {
    engine::RigidBody* body = FindRigidbodyFromBone(part);
    if (!body) return;
    // A live joint is reused, so attaching a part that is already pinned moves the pin to the new
    // body instead of adding a second one.
    engine::FixedJoint* joint = JointOf(*body);
    if (!joint) joint = body->sceneObject()->AddComponent<engine::FixedJoint>();
    joint->connectedBody = connectedBody;
    joint->enablePreprocessing = true;
    // Automatic set-up is turned off so that the connected anchor stays at the zero written next,
    // the connected body's own origin.
    joint->autoConfigureConnectedAnchor = false;
    joint->connectedAnchor = engine::Vector3::zero();
    joint->anchor = anchor;
}

void CharacterRagdoll::DetachPart(HumanBodyBones part) {
    engine::RigidBody* body = FindRigidbodyFromBone(part);
    if (engine::FixedJoint* joint = body ? JointOf(*body) : nullptr) engine::Destroy(joint);
}

// Because JointOf ignores a joint being destroyed, a second call straight after the first moves on
// to the next pinned body.
void CharacterRagdoll::DetachAll() {
    for (const auto& known : ragdoll) {
        engine::RigidBody* body = known.Get();
        if (engine::FixedJoint* joint = body ? JointOf(*body) : nullptr) {
            engine::Destroy(joint);
            return;
        }
    }
}
