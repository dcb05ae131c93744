/*
 * Mirrors colliders into the physics world and passes trigger events back to components.
 * SyncToWorld is the usual way in: PushIsCurrent compares the object with what was last pushed,
 * and Push rewrites the whole record when something differs. The pushed versions, layer and flags
 * link the two, so whatever Push reads needs a matching check in PushIsCurrent. Queries such as
 * bounds sync first and then ask the world. The shape classes supply only their saved fields and a
 * description with the object's scale already worked in.
 */
#include "engine/physics/Collider.h"

// Sections: Collider (life, state push, reports, bounds); the shapes; registration.

#include <algorithm>
#include <cmath>

#include "engine/core/Guard.h"
#include "engine/core/Ref.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PushChecks.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ComponentSnapshot.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

namespace engine {

// ---- Collider ----

Collider::Collider() {
    record_ = Physics::World().AddCollider(this);
    Physics::Register(this);
}

Collider::~Collider() {
    Physics::Unregister(this);
    Physics::World().RemoveCollider(record_);
}

void Collider::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("isTrigger", isTrigger_);
    // The visitor may have written any field, here or in a shape's own Fields.
    settingsChanged_ = true;
}

void Collider::SetIsTrigger(bool value) { Change(isTrigger_, value); }

bool Collider::IsLive() const { return physics_push::Live(*this, sceneObject(), /*needsEnabled=*/true); }

// Null for a collider that brings its own body, such as CharacterMover, and also while the body
// found is not live; Push then leaves the collider without a rigid body.
RigidBody* Collider::attachedRigidbody() const {
    if (ownBody()) return nullptr;
    RigidBody* body = Physics::BodyFor(sceneObject());
    return body && body->IsLive() ? body : nullptr;
}

// Every collider at every push: the common case (nothing changed) reads the collider's own
// flags and two watch tables only; its settings and shape are read only once marked.
bool Collider::PushIsCurrent() {
    const SceneObject* object = sceneObject();
    if (!object) return true;
    const physics_push::ObjectView& view = physics_push::Watch(*object, objectView_);
    if (!physics_push::Live(*this, view, /*needsEnabled=*/true)) return !inWorld_;  // out, staying out
    // Any of these forces a push: the collider has to enter the world, a setting was marked, or
    // the body version moved on, which may change the body it belongs to.
    if (!inWorld_ || settingsChanged_ || Physics::BodyVersion() != pushedBodyVersion_) return false;
    if (const uint64_t version = physics_push::WatchedWorldVersion(object, poseWatch_, pushedVersion_);
        version != pushedVersion_) {
        // A solid part of a body on its own object moves with the body: when the step's
        // write-back is all that moved the object, its place in the body still holds.
        if (!record_->attachedTo || !pushedBody_ || pushedBody_->sceneObject() != object ||
            !pushedBody_->MovedOnlyBySteps(pushedVersion_)) {
            return false;
        }
        // Takes over the new version, so the next check passes without asking the body again.
        pushedVersion_ = version;
    }
    if (view.layer != pushedLayer_) return false;
    // The floor layer itself can be changed while the object's layer stays the same, so the flag
    // is compared as well.
    return pushedFloor_ == (pushedLayer_ == Physics::FloorLayer());
}

void Collider::SyncToWorld() {
    if (!PushIsCurrent()) Push();
}

void Collider::Push() {
    PhysicsWorld& world = Physics::World();
    const SceneObject* object = sceneObject();
    if (!object) return;
    const Transform* t = transform();
    const Vector3 scale = t->lossyScale();
    // These marks record what the push below is based on; PushIsCurrent compares against them next
    // time.
    pushedVersion_ = t->worldVersion();
    pushedBodyVersion_ = Physics::BodyVersion();
    settingsChanged_ = false;
    const btTransform objectPose = ToBt(t->position(), t->rotation());
    record_->shape = BuildShape(scale);
    // The pose carries no scale, so the centre is scaled first and then turned and moved with the
    // object: centre (0, 1, 0) at scale (1, 2, 1) lies 2 units along the object's own y axis.
    record_->pose = objectPose * btTransform(btQuaternion::getIdentity(), ToBt(Vector3::Scale(shapeCenter(), scale)));
    record_->layer = object->layer();
    record_->isTrigger = isTrigger_;
    record_->isFloor = record_->layer == Physics::FloorLayer();

    PhysicsBody* body = ownBody();
    btTransform bodyPose = objectPose;
    pushedBody_ = nullptr;
    if (!body) {
        if (RigidBody* rigidBody = attachedRigidbody()) {
            pushedBody_ = rigidBody;
            body = rigidBody->record();
            const Transform* bodyTransform = rigidBody->transform();
            bodyPose = ToBt(bodyTransform->position(), bodyTransform->rotation());
        }
    }
    record_->body = body;
    // The collider's place as seen from the body. Without rotation, a body at x = 10 and a
    // collider at x = 12 give an offset of 2.
    if (body) record_->localInBody = bodyPose.inverse() * record_->pose;

    pushedLayer_ = record_->layer;
    pushedFloor_ = record_->isFloor;
    // The record was filled in even for a collider that is not live, which is what lets bounds and
    // ClosestPoint answer for it.
    if (!IsLive()) {
        world.SetColliderInWorld(record_, false);
    } else if (!record_->inWorld) {
        world.SetColliderInWorld(record_, true);
    } else {
        world.UpdateCollider(record_);
    }
    inWorld_ = record_->inWorld;
}

void Collider::SendTriggerReport(Collider& other, bool contact) {
    // The handlers may add or destroy components: walk a snapshot of handles.
    ComponentSnapshot targets;
    targets.Add(sceneObject());
    // A body on the collider's own object is left out, as its components are already in the list
    // and would be told twice.
    if (RigidBody* body = attachedRigidbody(); body && body->sceneObject() != sceneObject()) {
        targets.Add(body->sceneObject());
    }
    const Ref<Collider> otherRef(&other);
    for (const Ref<Component>& target : targets) {
        Component* component = target.Get();
        // Checked right before each call, since an earlier handler may have destroyed or disabled
        // this component.
        if (!component || !component->isActiveAndEnabled()) continue;
        // `other` is a plain reference; once a handler has destroyed that collider, no further
        // call may receive it.
        if (!otherRef) return;
        if (contact) {
            Guard("OnTriggerContact", [&] { component->OnTriggerContact(other); });
        } else {
            Guard("OnTriggerLeave", [&] { component->OnTriggerLeave(other); });
        }
    }
}

Bounds Collider::bounds() {
    // The body is synced before the collider that hangs on it, so the answer reflects changes made
    // since the last step.
    if (RigidBody* body = attachedRigidbody()) body->SyncToWorld();
    SyncToWorld();
    if (!record_->inWorld) Push();  // a collider out of the world still answers for its object
    btVector3 min, max;
    Physics::World().ColliderBounds(record_, min, max);
    Bounds result;
    result.SetMinMax(ToVector3(min), ToVector3(max));
    return result;
}

Vector3 Collider::ClosestPoint(Vector3 position) {
    if (RigidBody* body = attachedRigidbody()) body->SyncToWorld();
    SyncToWorld();
    if (!record_->inWorld) Push();
    return ToVector3(Physics::World().ClosestPoint(record_, ToBt(position)));
}

// ---- The shapes ----

namespace {

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// The absolute value keeps a mirrored object valid: size 2 at scale -1 gives a half extent of 1,
// not -1.
btVector3 BoxHalfExtents(Vector3 size, Vector3 scale) { return ToBt(Vector3::Scale(size, scale) * 0.5f).absolute(); }

// A sphere cannot be stretched, so the largest axis scale applies to all of it: radius 0.5 at
// scale (1, 3, 2) becomes 1.5.
float SphereRadius(float radius, Vector3 scale) {
    return std::fabs(radius) * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z));
}

}  // namespace

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("center", center_);
    v("size", size_);
}

PhysicsShapeDesc BoxCollider::BuildShape(Vector3 scale) const {
    PhysicsShapeDesc d;
    d.type = PhysicsShapeType::Box;
    d.halfExtents = BoxHalfExtents(size_, scale);
    return d;
}

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("center", center_);
    v("radius", radius_);
}

PhysicsShapeDesc SphereCollider::BuildShape(Vector3 scale) const {
    PhysicsShapeDesc d;
    d.type = PhysicsShapeType::Sphere;
    d.radius = SphereRadius(radius_, scale);
    return d;
}

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("center", center_);
    v("radius", radius_);
    v("height", height_);
    v("direction", direction_);
}

PhysicsShapeDesc CapsuleCollider::BuildShape(Vector3 scale) const {
    PhysicsShapeDesc d;
    d.type = PhysicsShapeType::Capsule;
    // Direction is an axis index, 0 to 2 for x, y and z; clamping keeps the scale lookups below in
    // range.
    d.axis = std::clamp(direction_, 0, 2);
    const float along = std::fabs(scale[d.axis]);
    // The other two axes set the thickness. Direction 2, radius 0.5 and height 2 at scale (1, 2,
    // 3) give across 2 and along 3, so radius 1 and height 6.
    const float across = MaxAbs(scale[(d.axis + 1) % 3], scale[(d.axis + 2) % 3]);
    d.radius = std::fabs(radius_) * across;
    // A capsule is never shorter than its two caps.
    d.height = std::max(std::fabs(height_) * along, 2 * d.radius);
    return d;
}

void MeshCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("convex", convex_);
    v("points", points_);
}

PhysicsShapeDesc MeshCollider::BuildShape(Vector3 scale) const {
    PhysicsShapeDesc d;
    d.type = PhysicsShapeType::ConvexHull;
    d.points.reserve(points_.size());
    // The scale goes into the points themselves, so a changed scale needs the whole list built
    // again by a new push.
    for (const Vector3& p : points_) d.points.push_back(ToBt(Vector3::Scale(p, scale)));
    return d;
}

}  // namespace engine

// ---- Registration ----

ENGINE_REGISTER(engine::Collider, engine::Component);
ENGINE_REGISTER(engine::BoxCollider, engine::Collider);
ENGINE_REGISTER(engine::SphereCollider, engine::Collider);
ENGINE_REGISTER(engine::CapsuleCollider, engine::Collider);
ENGINE_REGISTER(engine::MeshCollider, engine::Collider);
