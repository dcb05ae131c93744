#pragma once
// A small physics scene for the physics tests: objects made on demand and destroyed at the end
// of each test, a floor on the "Floor" layer, and a component that records trigger reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/EngineFixture.h"

namespace engine::testing {

// Writes "<object>: contact <other>" and "<object>: leave <other>" lines to a shared log.
class TriggerRecorder : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void OnTriggerContact(Collider& other) override {
        log->push_back(sceneObject()->name + ": contact " + other.sceneObject()->name);
    }
    void OnTriggerLeave(Collider& other) override {
        log->push_back(sceneObject()->name + ": leave " + other.sceneObject()->name);
    }
};

// The recorders' lines may go before the engine: a collider that goes with it leaves without a
// report.
class PhysicsScene : public EngineFixture {
protected:
    static constexpr float kStep = 0.02f;

    void TearDown() override;

    // Runs `steps` frames of one fixed step each on the manual clock.
    void Step(int steps = 1);
    void DestroyNow(SceneObject* object);
    // Everything made by this fixture goes; the physics world is then empty again.
    void DestroyAll();

    SceneObject* Make(const std::string& name, Vector3 position, const char* layer = "Default");
    BoxCollider* AddBox(SceneObject* object, Vector3 size);
    // A floor whose top face is at y = 0.
    SceneObject* Floor(float halfWidth = 20.0f, float thickness = 1.0f);
    // A dynamic box of edge `size` standing on its centre at `position`.
    RigidBody* BoxBody(const std::string& name, Vector3 position, float size, const char* layer = "Default");

    std::vector<std::string> log;

private:
    std::vector<SceneObject*> made_;
};

}  // namespace engine::testing
