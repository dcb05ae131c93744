/*
 * Keeps one joint record in the physics world for each component and refreshes it on every push of
 * the scene. The constructor adds the record and registers the component, SyncToWorld decides
 * whether the joint is wanted and between which bodies, and the destructor undoes both steps. The
 * record itself remembers the last pair of bodies, so an unchanged pair costs only a comparison.
 */
#include "engine/physics/FixedJoint.h"

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

namespace engine {

FixedJoint::FixedJoint() {
    record_ = Physics::World().AddJoint();
    Physics::Register(this);
}

FixedJoint::~FixedJoint() {
    // Leaves the list first, so that no later push can reach this joint once its record is gone.
    Physics::Unregister(this);
    Physics::World().RemoveJoint(record_);
}

void FixedJoint::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("connectedBody", connectedBody);
    v("anchor", anchor);
    v("connectedAnchor", connectedAnchor);
    v("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    v("enablePreprocessing", enablePreprocessing);
}

void FixedJoint::SyncToWorld() {
    PhysicsWorld& world = Physics::World();
    const SceneObject* object = sceneObject();
    const bool live = object && isActiveAndEnabled() && !IsDestroyRequested() && !object->isDestroying();
    RigidBody* bodyA = live ? GetComponent<RigidBody>() : nullptr;
    if (bodyA && !bodyA->IsLive()) bodyA = nullptr;
    RigidBody* bodyB = connectedBody.Get();
    // A connected body that is not live, or is the joint's own body, counts as none: the joint
    // then holds to the world.
    if (bodyB && (!bodyB->IsLive() || bodyB == bodyA)) bodyB = nullptr;

    if (!bodyA) {
        // The world is told only on the change from wanted to not wanted; further pushes without a
        // body do nothing.
        if (record_->wanted) {
            record_->wanted = false;
            world.UpdateJoint(record_);
        }
        return;
    }
    PhysicsBody* recordA = bodyA->record();
    PhysicsBody* recordB = bodyB ? bodyB->record() : nullptr;
    // Only the bodies are compared, so a new anchor takes effect when a body changes or the joint
    // is made again.
    if (record_->wanted && record_->bodyA == recordA && record_->bodyB == recordB) return;

    // The bodies changed: take their present relative pose as the one to hold.
    const Transform* ta = bodyA->transform();
    const btTransform poseA = ToBt(ta->position(), ta->rotation());
    btTransform poseB = btTransform::getIdentity();
    if (bodyB) poseB = ToBt(bodyB->transform()->position(), bodyB->transform()->rotation());
    const btTransform inA(btQuaternion::getIdentity(), ToBt(Vector3::Scale(anchor, ta->lossyScale())));
    // The joint's frame on A, seen from B. With no rotation or anchor, A at x = 5 and B at x = 2
    // give an origin of x = 3. Without B, poseB is the identity and the frame is in world space.
    btTransform inB = poseB.inverse() * poseA * inA;
    if (autoConfigureConnectedAnchor) {
        connectedAnchor = ToVector3(inB.getOrigin());
    } else {
        // Only the origin is replaced; the rotation still comes from the present pose.
        inB.setOrigin(ToBt(connectedAnchor));
    }
    record_->bodyA = recordA;
    record_->bodyB = recordB;
    record_->frameInA = inA;
    record_->frameInB = inB;
    record_->wanted = true;
    world.UpdateJoint(record_);
}

}  // namespace engine

ENGINE_REGISTER(engine::FixedJoint, engine::Component);
