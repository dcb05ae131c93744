#include "engine/physics/RigidBody.h"

// Sections: names; life and fields; motion; the state push and write-back; registration.

#include <algorithm>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PushChecks.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

namespace engine {

// ---- Names ----

std::span<const EnumEntry> EnumNamesOf(ForceMode) {
    static constexpr EnumEntry names[] = {
        {"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(RigidbodyInterpolation) {
    static constexpr EnumEntry names[] = {{"None", 0}, {"Interpolate", 1}, {"Extrapolate", 2}};
    return names;
}

// ---- Life and fields ----

RigidBody::RigidBody() {
    record_ = Physics::World().AddBody(this);
    Physics::Register(this);
}

RigidBody::~RigidBody() {
    Physics::Unregister(this);
    Physics::World().RemoveBody(record_);
}

void RigidBody::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("mass", mass_);
    v("drag", drag_);
    v("angularDrag", angularDrag_);
    v("useGravity", useGravity_);
    v("isKinematic", isKinematic_);
    v("interpolation", interpolation_);
    v("constraints", constraints_);
    // The visitor may have written any of them.
    settingsChanged_ = true;
}

namespace {

// Marks the body only when the value really changes, so that setting what is already there
// costs the next push nothing.
template <class T>
void Change(T& field, T value, bool& changed) {
    if (field == value) return;
    field = value;
    changed = true;
}

}  // namespace

void RigidBody::SetMass(float value) { Change(mass_, value, settingsChanged_); }
void RigidBody::SetDrag(float value) { Change(drag_, value, settingsChanged_); }
void RigidBody::SetAngularDrag(float value) { Change(angularDrag_, value, settingsChanged_); }
void RigidBody::SetUseGravity(bool value) { Change(useGravity_, value, settingsChanged_); }
void RigidBody::SetIsKinematic(bool value) { Change(isKinematic_, value, settingsChanged_); }
void RigidBody::SetConstraints(int value) { Change(constraints_, value, settingsChanged_); }

bool RigidBody::IsLive() const { return physics_push::Live(*this, sceneObject(), /*needsEnabled=*/false); }

// ---- Motion ----

Vector3 RigidBody::velocity() { return ToVector3(Physics::World().GetVelocity(record_)); }

void RigidBody::SetVelocity(Vector3 value) {
    SyncToWorld();
    if (isKinematic_) return;
    Physics::World().SetVelocity(record_, ToBt(value));
}

Vector3 RigidBody::angularVelocity() { return ToVector3(Physics::World().GetAngularVelocity(record_)); }

void RigidBody::SetAngularVelocity(Vector3 value) {
    SyncToWorld();
    if (isKinematic_) return;
    Physics::World().SetAngularVelocity(record_, ToBt(value));
}

Vector3 RigidBody::position() {
    if (!record_->inWorld) return transform() ? transform()->position() : Vector3();
    return ToVector3(Physics::World().GetBodyPose(record_).getOrigin());
}

Quaternion RigidBody::rotation() {
    if (!record_->inWorld) return transform() ? transform()->rotation() : Quaternion::identity();
    return ToQuaternion(Physics::World().GetBodyPose(record_).getRotation());
}

Vector3 RigidBody::worldCenterOfMass() {
    SyncToWorld();
    const btTransform pose = Physics::World().GetBodyPose(record_);
    return ToVector3(pose * record_->centreOfMass);
}

void RigidBody::AddForce(Vector3 force, ForceMode mode) {
    SyncToWorld();
    if (isKinematic_ || !record_->inWorld) return;
    PhysicsWorld& world = Physics::World();
    const btVector3 f = ToBt(force);
    const btScalar inverseMass = mass_ > 0 ? 1.0f / mass_ : 0.0f;
    switch (mode) {
        case ForceMode::Force: record_->pendingAcceleration += f * inverseMass; break;
        case ForceMode::Acceleration: record_->pendingAcceleration += f; break;
        case ForceMode::Impulse: world.AddVelocity(record_, f * inverseMass); break;
        case ForceMode::VelocityChange: world.AddVelocity(record_, f); break;
    }
    world.WakeUp(record_);
}

void RigidBody::AddTorque(Vector3 torque, ForceMode mode) {
    SyncToWorld();
    if (isKinematic_ || !record_->inWorld) return;
    PhysicsWorld& world = Physics::World();
    const btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: record_->pendingTorque += t; break;
        case ForceMode::Acceleration: record_->pendingAngularAcceleration += t; break;
        case ForceMode::Impulse: world.AddAngularImpulse(record_, t); break;
        case ForceMode::VelocityChange:
            world.SetAngularVelocity(record_, world.GetAngularVelocity(record_) + t);
            break;
    }
    world.WakeUp(record_);
}

void RigidBody::MovePosition(Vector3 target) {
    // Moving the transform is all it takes: the next push moves a kinematic body through the
    // step (so that it pushes) and places a dynamic one.
    if (Transform* t = transform()) t->SetPosition(target);
    WakeUp();
}

void RigidBody::MoveRotation(Quaternion target) {
    if (Transform* t = transform()) t->SetRotation(target);
    WakeUp();
}

bool RigidBody::IsSleeping() { return Physics::World().IsSleeping(record_); }

void RigidBody::WakeUp() { Physics::World().WakeUp(record_); }

void RigidBody::Sleep() {
    SyncToWorld();
    Physics::World().Sleep(record_);
}

// ---- The state push and write-back ----

namespace {

uint32_t AxisBits(int constraints, int x, int y, int z) {
    uint32_t bits = 0;
    if (constraints & x) bits |= kAxisX;
    if (constraints & y) bits |= kAxisY;
    if (constraints & z) bits |= kAxisZ;
    return bits;
}

}  // namespace

void RigidBody::PushPose(bool teleport) {
    const Transform* t = transform();
    knownPosition_ = t->position();
    knownRotation_ = t->rotation();
    knownVersion_ = t->worldVersion();
    poseKnown_ = true;
    settled_ = false;
    Physics::World().SetBodyPose(record_, ToBt(knownPosition_, knownRotation_), teleport);
}

void RigidBody::PushSettings(int layer) {
    settingsChanged_ = false;
    pushedLayer_ = layer;
    record_->mass = mass_;
    record_->drag = drag_;
    record_->angularDrag = angularDrag_;
    record_->useGravity = useGravity_;
    record_->kinematic = isKinematic_;
    record_->layer = layer;
    record_->freezePosition = AxisBits(constraints_, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
    record_->freezeRotation = AxisBits(constraints_, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
    PhysicsWorld& world = Physics::World();
    // Both do nothing when the record already stands so.
    world.UpdateBody(record_);
    world.SetBodyInWorld(record_, true);
    inWorld_ = true;
}

void RigidBody::SyncToWorld() {
    // Every body at every push: the common case (nothing changed) reads fields only.
    const SceneObject* object = sceneObject();
    const bool live = object && physics_push::Live(*this, physics_push::Watch(*object, objectView_), /*needsEnabled=*/false);
    if (live != live_) {
        live_ = live;
        Physics::BodiesChanged();
    }
    if (!live) {
        Physics::World().SetBodyInWorld(record_, false);
        inWorld_ = false;
        poseKnown_ = false;
        return;
    }
    const int layer = objectView_.layer;
    // An unmarked body in the world with its layer unchanged reads neither its settings, its
    // record nor the world.
    const bool entering = !inWorld_;
    if (entering || settingsChanged_ || pushedLayer_ != layer) PushSettings(layer);

    if (entering || !poseKnown_) {
        PushPose(true);
    } else if (const uint64_t version = physics_push::WatchedWorldVersion(object, poseWatch_, knownVersion_);
               version != knownVersion_) {
        const Transform* t = object->transform();
        if (!(t->position() == knownPosition_) || !(t->rotation() == knownRotation_)) {
            // The game moved the object: a dynamic body jumps there, a kinematic one travels.
            PushPose(!isKinematic_);
        } else {
            knownVersion_ = version;
        }
    }
}

void RigidBody::SyncFromWorld() {
    if (!record_->inWorld || isKinematic_) return;
    PhysicsWorld& world = Physics::World();
    // A sleeping body does not move: once the pose it fell asleep in is written, nothing is left
    // to write until it wakes.
    const bool asleep = !world.IsActive(record_);
    if (asleep && settled_) return;
    settled_ = asleep;
    const btTransform pose = world.GetBodyPose(record_);
    const Vector3 position = ToVector3(pose.getOrigin());
    const Quaternion rotation = ToQuaternion(pose.getRotation());
    if (position == knownPosition_ && rotation == knownRotation_) return;
    Transform* t = transform();
    versionBeforeWrite_ = t->version();
    t->SetPositionAndRotation(position, rotation);
    writtenVersion_ = t->version();
    // Read back, so that rounding through the parent chain is not taken for a move by the game.
    knownPosition_ = t->position();
    knownRotation_ = t->rotation();
    knownVersion_ = t->worldVersion();
}

bool RigidBody::MovedOnlyBySteps(uint64_t seen) const {
    const Transform* t = transform();
    if (!t || t->version() != writtenVersion_) return false;
    const Transform* parent = t->parent();
    const uint64_t parents = parent ? parent->worldVersion() : 0;
    return std::max(versionBeforeWrite_, parents) == seen;
}

}  // namespace engine

// ---- Registration ----

ENGINE_REGISTER(engine::RigidBody, engine::Component);
