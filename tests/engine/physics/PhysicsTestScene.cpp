/*
 * Builds and steps small physics scenes for the tests, and cleans up after them. Objects come from
 * Make, directly or through Floor and BoxBody, which records them in made_ so that TearDown can
 * destroy them and then restore the global physics settings and layers.
 */
#include "tests/engine/physics/PhysicsTestScene.h"

#include <algorithm>

#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"

namespace engine::testing {

void PhysicsScene::TearDown() {
    DestroyAll();
    Physics::autoSimulation = true;
    Physics::queriesHitTriggers = true;
    Physics::SetGravity(Vector3(0, -9.81f, 0));
    Layers::ResetToDefaults();
}

void PhysicsScene::Step(int steps) {
    for (int i = 0; i < steps; ++i) engine.Step(kStep);
}

void PhysicsScene::DestroyNow(SceneObject* object) {
    // The pointer has to leave the list first, or DestroyAll would later use a destroyed object.
    std::erase(made_, object);
    DestroyImmediate(object);
}

void PhysicsScene::DestroyAll() {
    // Destroying a parent takes its children along, and both may be listed. The references are
    // taken while the objects exist, so one already gone tests false below and is skipped.
    std::vector<Ref<SceneObject>> live(made_.begin(), made_.end());
    made_.clear();
    for (const Ref<SceneObject>& object : live) {
        if (object) DestroyImmediate(object.Get());
    }
}

SceneObject* PhysicsScene::Make(const std::string& name, Vector3 position, const char* layer) {
    SceneObject* object = SceneObject::Create(name);
    object->SetLayer(Layers::NameToLayer(layer));
    object->transform()->SetPosition(position);
    made_.push_back(object);
    return object;
}

BoxCollider* PhysicsScene::AddBox(SceneObject* object, Vector3 size) {
    BoxCollider* box = object->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
}

SceneObject* PhysicsScene::Floor(float halfWidth, float thickness) {
    // Half the thickness down puts the top surface at y = 0.
    SceneObject* floor = Make("floor", Vector3(0, -thickness * 0.5f, 0), "Floor");
    AddBox(floor, Vector3(halfWidth * 2, thickness, halfWidth * 2));
    return floor;
}

RigidBody* PhysicsScene::BoxBody(const std::string& name, Vector3 position, float size, const char* layer) {
    SceneObject* object = Make(name, position, layer);
    AddBox(object, Vector3(size, size, size));
    return object->AddComponent<RigidBody>();
}

}  // namespace engine::testing
