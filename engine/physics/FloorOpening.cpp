/*
 * Copies a component's place and size into its opening record in the physics world, once per push
 * and without a check for changes. The record lives as long as the component.
 */
#include "engine/physics/FloorOpening.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

namespace engine {

FloorOpening::FloorOpening() {
    record_ = Physics::World().AddOpening();
    Physics::Register(this);
}

FloorOpening::~FloorOpening() {
    Physics::Unregister(this);
    Physics::World().RemoveOpening(record_);
}

void FloorOpening::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("radius", radius);
}

float FloorOpening::worldRadius() const {
    const Transform* t = transform();
    if (!t) return 0.0f;
    const Vector3 scale = t->lossyScale();
    // The circle lies flat, so the y scale plays no part, and signs are dropped: radius -0.5 with
    // scale (2, 7, -3) gives 0.5 * 3 = 1.5.
    return std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.z));
}

void FloorOpening::SyncToWorld() {
    const SceneObject* object = sceneObject();
    record_->active = object && isActiveAndEnabled() && !IsDestroyRequested() && !object->isDestroying();
    // An inactive opening keeps its old centre and radius; both are written afresh on the first
    // push after it becomes active.
    if (!record_->active) return;
    record_->centre = ToBt(transform()->position());
    record_->radius = worldRadius();
}

}  // namespace engine

ENGINE_REGISTER(engine::FloorOpening, engine::Component);
