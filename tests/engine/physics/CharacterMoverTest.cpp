/*
 * Checks how a character mover is held back by walls and bodies, what it does while disabled, and
 * that triggers notice it. SetUp builds a floor, a wall and the mover and runs one step. The tests
 * then call Move and read the transform straight afterwards, with no step in between. They step
 * the scene where bodies must settle or trigger reports are due, and those reports collect in a
 * log shared by the scene.
 */
#include "engine/physics/CharacterMover.h"

#include <gtest/gtest.h>

#include "engine/scene/Transform.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace engine::testing {
namespace {

class CharacterMoverTest : public PhysicsScene {
protected:
    void SetUp() override {
        Floor();
        // A wall whose face is the plane x = 3.
        SceneObject* wall = Make("wall", Vector3(3.5f, 1, 0), "Walls");
        AddBox(wall, Vector3(1, 2, 20));
        SceneObject* object = Make("player", Vector3(0, 1, 0));
        mover = object->AddComponent<CharacterMover>();
        mover->SetRadius(0.5f);
        mover->SetHeight(2.0f);
        Step(1);
    }
    CharacterMover* mover = nullptr;
};

TEST_F(CharacterMoverTest, StopsAtAWallAndSlidesAlongIt) {
    // The wall's face is at x = 3 and the radius is 0.5, so the centre stops at 2.5.
    mover->Move(Vector3(5, 0, 0));
    EXPECT_NEAR(mover->transform()->position().x, 2.5f, 0.03f) << "stopped by the wall";
    mover->Move(Vector3(1, 0, 2));
    EXPECT_NEAR(mover->transform()->position().x, 2.5f, 0.03f);
    EXPECT_NEAR(mover->transform()->position().z, 2.0f, 0.03f) << "the part along the wall remains";
    EXPECT_NEAR(mover->transform()->position().y, 1.0f, 1e-4f);
    mover->Move(Vector3(-1, 0, 0));
    EXPECT_NEAR(mover->transform()->position().x, 1.5f, 0.03f) << "moving away is free";
}

TEST_F(CharacterMoverTest, TeleportsWhileDisabledAndReportsItsVelocity) {
    mover->SetEnabled(false);
    mover->transform()->SetPosition(Vector3(6, 1, 0));  // beyond the wall
    mover->Move(Vector3(-1, 0, 0));
    EXPECT_NEAR(mover->transform()->position().x, 6.0f, 1e-5f) << "a disabled mover does not move";
    mover->SetEnabled(true);
    // The wall is 1 thick, so its far face is at x = 4 and the centre stops at 4.5.
    mover->Move(Vector3(-5, 0, 0));
    EXPECT_NEAR(mover->transform()->position().x, 4.5f, 0.03f) << "stopped by the wall's other face";
    Step(1);
    mover->Move(Vector3(0, 0, 0.5f));
    // The velocity is the distance moved divided by the step time.
    EXPECT_NEAR(mover->velocity().z, 0.5f / kStep, 1e-3f);
}

TEST_F(CharacterMoverTest, IsStoppedByBodiesAndMeetsTriggers) {
    SceneObject* zone = Make("zone", Vector3(0, 1, 5));
    AddBox(zone, Vector3(2, 2, 2))->SetIsTrigger(true);
    zone->AddComponent<TriggerRecorder>()->log = &log;
    RigidBody* crate = BoxBody("crate", Vector3(0, 0.5f, -2), 1.0f);
    Step(20);
    mover->Move(Vector3(0, 0, -3));
    EXPECT_NEAR(mover->transform()->position().z, -1.0f, 0.03f) << "stopped by the crate's face";
    EXPECT_NEAR(crate->transform()->position().z, -2.0f, 1e-3f);
    // Forty moves of 0.25 carry the mover from z = -1 to 9, right through the zone between 4 and
    // 6, with a step after each so that the overlap is noticed.
    for (int i = 0; i < 40; ++i) {
        mover->Move(Vector3(0, 0, 0.25f));
        Step(1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"zone: contact player", "zone: leave player"}));
}

}  // namespace
}  // namespace engine::testing
