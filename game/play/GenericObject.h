#pragma once
// The swallowable objects of a level: GenericObject (one object type, and every copy of it on
// the board), GenericObjectData (the size group the layout gives a copy, which is its money
// value), and GenericObjectDatabase / GenericObjectReference (object types by their id).
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "framework/data/BaseComponentType.h"
#include "framework/data/BaseComponentTypeDatabase.h"
#include "framework/data/BaseScriptableTypeReference.h"

class GenericObject : public Tavik::Core::BaseComponentType {
public:
    // The pose Move gives the object under a new parent (Euler angles in degrees).
    engine::Vector3 spawnPosition;
    engine::Vector3 spawnRotation;
    engine::Vector3 spawnScale = engine::Vector3::one();
    // The layout gives the renderers shared material copies and the common-shader treatment.
    bool useSharedMaterial = true;
    std::shared_ptr<engine::Sprite> sprite;
    engine::Ref<engine::RigidBody> body;

    // The body (added when missing), kinematic until the layout places the object; every mesh
    // collider convex; the object and all its children on the "Collect" layer.
    void OnCreate() override;
    // Re-parents keeping the world pose, then takes the spawn pose locally.
    void Move(engine::Transform* parent);
    void EnablePhysics(bool on);

    void Fields(engine::FieldVisitor& v) override;
};

// Added by the automatic layout: the copy's size group, 1-based.
class GenericObjectData : public engine::Component {
public:
    std::int32_t group = 0;

    // The money the object is worth: doubled while the income boost is on.
    double value() const;

    void Fields(engine::FieldVisitor& v) override;
};

class GenericObjectDatabase : public Tavik::Core::BaseComponentTypeDatabase<GenericObjectDatabase, GenericObject> {};

class GenericObjectReference : public Tavik::Core::BaseComponentTypeReference<GenericObject> {
public:
    using BaseComponentTypeReference::BaseComponentTypeReference;
    GenericObject* data() override { return ResolveThrough<GenericObjectDatabase>(); }
};
