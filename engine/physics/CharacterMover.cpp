/*
 * Ties a capsule collider to a physics body of its own and moves the object by the distance the
 * physics world allows. SyncToWorld pushes the body's state first and the collider's second,
 * comparing the transform with the last known position to tell outside placement from its own
 * moves. Move syncs, asks the world for the possible motion, then writes the transform and that
 * known position together.
 */
#include "engine/physics/CharacterMover.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

namespace engine {

CharacterMover::CharacterMover() { body_ = Physics::World().AddBody(this); }

CharacterMover::~CharacterMover() {
    // The collider part leaves first (its base destructor runs after this one), so the body is
    // taken out of the collider's record before the body goes.
    Physics::World().SetColliderInWorld(record(), false);
    record()->body = nullptr;
    Physics::World().RemoveBody(body_);
}

void CharacterMover::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("center", center_);
    v("radius", radius_);
    v("height", height_);
}

PhysicsShapeDesc CharacterMover::BuildShape(Vector3 scale) const {
    PhysicsShapeDesc d;
    d.type = PhysicsShapeType::Capsule;
    d.axis = 1;
    d.radius = std::fabs(radius_) * std::max(std::fabs(scale.x), std::fabs(scale.z));
    // Never shorter than its two caps: radius 0.5 and height 2 at scale (3, 1, 1) give radius 1.5
    // and height 3.
    d.height = std::max(std::fabs(height_) * std::fabs(scale.y), 2 * d.radius);
    return d;
}

void CharacterMover::SyncToWorld() {
    PhysicsWorld& world = Physics::World();
    if (!IsLive()) {
        world.SetBodyInWorld(body_, false);
        // Forgets the position, so the next sync while live counts as a teleport.
        poseKnown_ = false;
        Collider::SyncToWorld();
        return;
    }
    body_->isMover = true;
    body_->useGravity = false;
    body_->layer = sceneObject()->layer();
    world.UpdateBody(body_);
    world.SetBodyInWorld(body_, true);
    const Transform* t = transform();
    if (!poseKnown_ || !(t->position() == knownPosition_)) {
        // Placed by the game (or just enabled): a teleport, not a move that pushes.
        knownPosition_ = t->position();
        poseKnown_ = true;
        world.SetBodyPose(body_, ToBt(knownPosition_, t->rotation()), true);
    } else {
        world.SetBodyPose(body_, ToBt(knownPosition_, t->rotation()), false);
    }
    Collider::SyncToWorld();
}

void CharacterMover::Move(Vector3 motion) {
    if (!IsLive()) return;
    // Brings a placement made since the last sync into the world before the motion starts from it.
    SyncToWorld();
    Transform* t = transform();
    const Vector3 scale = t->lossyScale();
    const btTransform shapeInObject(btQuaternion::getIdentity(), ToBt(Vector3::Scale(center_, scale)));
    const Vector3 moved = ToVector3(Physics::World().MoveCharacter(body_, BuildShape(scale), shapeInObject, ToBt(motion)));
    t->SetPosition(t->position() + moved);
    // Read back rather than computed, so the exact comparison in SyncToWorld matches.
    knownPosition_ = t->position();
    const float dt = Time::deltaTime();
    velocity_ = dt > 0 ? moved * (1.0f / dt) : Vector3();
}

}  // namespace engine

ENGINE_REGISTER(engine::CharacterMover, engine::Collider);
