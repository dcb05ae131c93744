#pragma once
// CharacterRagdoll: the character's physics ragdoll over up to 15 humanoid bones.
//
// Animated (off): the animation state machine runs and every body is kinematic; physical
// (on): the state machine stops and the bodies fall freely, while the character's own
// movement component and capsule collider are off. Bodies go to the ragdoll layer either way.
// Body parts can be thrown, given a velocity, and pinned to other bodies with fixed joints;
// DetachAll frees one joint per call (the first in list order), not all of them.
//
// Set-up waits for the character's animation: the state machine is taken from it, the bones
// are registered when `ragdoll` is empty (a bone without a transform or a body is left out),
// and then the start state `startRagdolled` is applied.

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "world/characters/CharacterEntityModule.h"

namespace engine {
class Collider;
class FixedJoint;
class RigidBody;
}  // namespace engine

class CharacterRagdoll : public CharacterEntityModule {
public:
    std::vector<engine::Ref<engine::RigidBody>> ragdoll;
    bool startRagdolled = false;
    // The local anchor of the joints AttachPartTo makes.
    engine::Vector3 anchor;
    // Taken from the character's animation.
    engine::Ref<engine::Animator> animator;

    void SetRagdoll(bool on);
    void SetRagdollLayer(int layer);
    // An impulse of the normalised direction (none for a direction of length 1e-5 or less)
    // times force on every body.
    void ThrowRagdoll(engine::Vector3 direction, float force = 10.0f);
    void SetVelocity(engine::Vector3 direction);
    // The part's body gets its fixed joint (kept or new) connected to connectedBody.
    void AttachPartTo(engine::HumanBodyBones part, engine::RigidBody* connectedBody);
    void DetachPart(engine::HumanBodyBones part);
    // Frees the joint of the first body in `ragdoll` that has one, and only that one.
    void DetachAll();
    void TryToRegisterBone(engine::HumanBodyBones bone);
    // The bone's body when it is one of `ragdoll`; null otherwise.
    engine::RigidBody* FindRigidbodyFromBone(engine::HumanBodyBones bone) const;
    // Whether the collider moves with one of the registered bodies: a part of the ragdoll, not
    // of the character's own walking body.
    bool IsPart(const engine::Collider& collider) const;

    void Initialize(Tavik::Core::Entity* entity) override;
    void Fields(engine::FieldVisitor& v) override;

private:
    // The rigid body on the bone's transform, registered or not.
    engine::RigidBody* BodyOfBone(engine::HumanBodyBones bone) const;
    bool IsRegistered(const engine::RigidBody* body) const;
    // The body's joint, unless it is already on its way out.
    static engine::FixedJoint* JointOf(const engine::RigidBody& body);
};
