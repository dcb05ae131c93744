/*
 * Prepares a swallowable object for physics, places it under a new parent and prices it. An object
 * starts kinematic and stays put until EnablePhysics releases it; its worth comes from the
 * separate data component, which reads the income boost at each call.
 */
#include "game/play/GenericObject.h"

#include <vector>

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/scene/SceneObject.h"
#include "framework/scene/SceneObjectExtensions.h"
#include "game/core/GameManager.h"

ENGINE_REGISTER(GenericObject, Tavik::Core::BaseComponentType);
ENGINE_REGISTER(GenericObjectData, engine::Component);
ENGINE_REGISTER(GenericObjectDatabase, engine::Component);

void GenericObject::OnCreate() {
    engine::SceneObject* object = sceneObject();
    body = SceneObjectExtensions::GetOrAddComponent<engine::RigidBody>(object);
    body->SetIsKinematic(true);
    for (engine::MeshCollider* collider : object->GetComponentsInChildren<engine::MeshCollider>(true))
        collider->SetConvex(true);
    // GenericObjectConsumer ignores colliders off this layer, so the children need it as well as
    // the root.
    SceneObjectExtensions::SetChildLayer(object, engine::Layers::NameToLayer("Collect"));
}

void GenericObject::Move(engine::Transform* parent) {
    engine::Transform* t = transform();
    t->SetParent(parent, true);
    // The local pose is set after the re-parenting because it is relative to the new parent; set
    // earlier, it would be converted away.
    t->SetLocalScale(spawnScale);
    t->SetLocalPosition(spawnPosition);
    // Quaternion::Euler takes degrees; the degrees-to-radians step of the original lives there.
    t->SetLocalRotation(engine::Quaternion::Euler(spawnRotation));
}

void GenericObject::EnablePhysics(bool on) {
    // Kinematic is the reverse of physics on. Velocities are left alone here, unlike in
    // GenericObjectGroup::EnablePhysics.
    if (body) body->SetIsKinematic(!on);
}

void GenericObject::Fields(engine::FieldVisitor& v) {
    BaseComponentType::Fields(v);
    v("spawnPosition", spawnPosition);
    v("spawnRotation", spawnRotation);
    v("spawnScale", spawnScale);
    v("useSharedMaterial", useSharedMaterial);
    v("sprite", sprite);
    v("body", body);
}

double GenericObjectData::value() const {
    // Group 3 is worth 3, or 6 with the boost; group 0 is worth 0 either way.
    return static_cast<double>(group) * (GameManager::isIncomeBoostActive ? 2.0 : 1.0);
}

void GenericObjectData::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("group", group);
}
