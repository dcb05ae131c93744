// The hole in the floor: a row of boxes of growing size, a hole that travels under them, and a
// trigger below the floor that swallows what falls in.
#include "engine/physics/FloorOpening.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/scene/Transform.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace engine::testing {
namespace {

// Deactivates every "Collect" object that reaches it and notes its name, as the game's
// consumer does.
class Consumer : public Component {
public:
    std::vector<std::string>* swallowed = nullptr;
    void OnTriggerContact(Collider& other) override {
        SceneObject* object = other.sceneObject();
        if (object->layer() != Layers::NameToLayer("Collect")) return;
        swallowed->push_back(object->name);
        object->SetActive(false);
    }
};

struct RunResult {
    std::vector<std::string> swallowed;
    std::vector<Vector3> restingPositions;  // of the boxes left on the floor
};

class FloorOpeningTest : public PhysicsScene {
protected:
    static constexpr float kSizes[] = {0.4f, 0.6f, 0.8f, 1.0f, 1.2f};

    // The hole (radius 0.3 scaled by 2: 0.6) travels along the row at 1 unit per second. The
    // boxes' horizontal extents are 0.28, 0.42, 0.57, 0.71 and 0.85: the first three fit.
    RunResult Run() {
        Floor(20.0f, 0.2f);
        SceneObject* hole = Make("hole", Vector3(-2, 0, 0), "Hole");
        hole->transform()->SetLocalScale(Vector3(2, 2, 2));
        hole->AddComponent<FloorOpening>()->radius = 0.3f;
        RunResult result;
        SceneObject* pit = Make("pit", Vector3(6, -2, 0), "Hole");
        AddBox(pit, Vector3(20, 3, 4))->SetIsTrigger(true);
        pit->AddComponent<Consumer>()->swallowed = &result.swallowed;
        pit->AddComponent<RigidBody>()->SetIsKinematic(true);
        std::vector<RigidBody*> row;
        for (size_t i = 0; i < std::size(kSizes); ++i) {
            row.push_back(BoxBody("box" + std::to_string(i), Vector3(2.5f * static_cast<float>(i), kSizes[i] / 2, 0),
                                  kSizes[i], "Collect"));
        }
        Step(50);  // settle
        for (int step = 0; step < 800; ++step) {
            hole->transform()->SetPosition(Vector3(-2 + step * kStep, 0, 0));
            Step(1);
        }
        for (RigidBody* body : row) {
            if (body->sceneObject()->activeSelf()) result.restingPositions.push_back(body->transform()->position());
        }
        DestroyAll();
        return result;
    }
};

TEST_F(FloorOpeningTest, SwallowsExactlyTheBodiesThatFit) {
    const RunResult result = Run();
    EXPECT_EQ(result.swallowed, (std::vector<std::string>{"box0", "box1", "box2"}));
    ASSERT_EQ(result.restingPositions.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const float size = kSizes[3 + i];
        EXPECT_NEAR(result.restingPositions[i].y, size / 2, 0.03f) << "a larger body rests on the floor";
        EXPECT_NEAR(result.restingPositions[i].x, 2.5f * static_cast<float>(3 + i), 0.05f) << "and stays where it was";
    }
}

TEST_F(FloorOpeningTest, TheSameRunTwiceGivesTheSameResult) {
    const RunResult first = Run();
    const RunResult second = Run();
    EXPECT_EQ(first.swallowed, second.swallowed);
    ASSERT_EQ(first.restingPositions.size(), second.restingPositions.size());
    for (size_t i = 0; i < first.restingPositions.size(); ++i) {
        // Bit for bit, not merely close.
        EXPECT_EQ(std::memcmp(&first.restingPositions[i], &second.restingPositions[i], sizeof(Vector3)), 0);
    }
}

TEST_F(FloorOpeningTest, ABodyBesideTheOpeningRestsAndOneOverItFalls) {
    Floor();
    SceneObject* hole = Make("hole", Vector3(0, 0, 0));
    hole->AddComponent<FloorOpening>()->radius = 1.0f;
    RigidBody* over = BoxBody("over", Vector3(0.5f, 0.25f, 0), 0.5f);
    RigidBody* beside = BoxBody("beside", Vector3(1.3f, 0.25f, 0), 0.5f);
    Step(50);
    EXPECT_LT(over->transform()->position().y, -1.0f);
    EXPECT_NEAR(beside->transform()->position().y, 0.25f, 0.02f) << "its centre is outside the circle";
    // Switching the opening off closes the floor again.
    hole->GetComponent<FloorOpening>()->SetEnabled(false);
    RigidBody* later = BoxBody("later", Vector3(0, 0.25f, 0), 0.5f);
    Step(50);
    EXPECT_NEAR(later->transform()->position().y, 0.25f, 0.02f);
}

}  // namespace
}  // namespace engine::testing
