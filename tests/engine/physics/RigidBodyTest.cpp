/*
 * Runs rigid bodies through scene objects and the frame loop, from free fall and forces to sleep,
 * layers and joints. Tests create bodies with the scene fixture, configure them before stepping,
 * advance whole fixed steps, and read results from the transform or the body's velocities.
 * Positions read from the transform also cover the way simulated poses reach the scene. Expected
 * numbers follow from the step of 0.02 s, so changing it would shift most of them.
 */
#include "engine/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/FixedJoint.h"
#include "engine/scene/Transform.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace engine::testing {
namespace {

using RigidBodyTest = PhysicsScene;

TEST_F(RigidBodyTest, FallsUnderGravityAndRestsOnTheFloor) {
    Floor();
    RigidBody* body = BoxBody("crate", Vector3(0, 3, 0), 1.0f);
    Step(10);
    // Bullet updates velocity before position, so ten steps fall 9.81 * 0.02 * 0.02 * 55 = 0.216
    // units instead of the 0.196 of the exact formula. The tolerance of 0.03 leaves room for that
    // gap.
    const float afterTenSteps = body->transform()->position().y;
    // Free fall for 0.2 s: about 0.2 units down.
    EXPECT_NEAR(afterTenSteps, 3.0f - 0.5f * 9.81f * 0.2f * 0.2f, 0.03f);
    EXPECT_LT(body->velocity().y, -1.5f);
    // The remaining drop to the floor takes well under a second; 150 steps are 3 s, which leaves
    // time to come to rest.
    Step(150);
    EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(body->velocity().magnitude(), 0.0f, 0.05f);
}

TEST_F(RigidBodyTest, KinematicAndGravityFreeBodiesStayPut) {
    RigidBody* kinematic = BoxBody("kinematic", Vector3(0, 3, 0), 1.0f);
    kinematic->SetIsKinematic(true);
    RigidBody* floating = BoxBody("floating", Vector3(5, 3, 0), 1.0f);
    floating->SetUseGravity(false);
    // There is no floor here: a body that felt gravity would be almost 5 units lower after this
    // second.
    Step(50);
    EXPECT_NEAR(kinematic->transform()->position().y, 3.0f, 1e-5f);
    EXPECT_NEAR(floating->transform()->position().y, 3.0f, 1e-5f);
    // Forces do not move a kinematic body either.
    kinematic->AddForce(Vector3(0, 100, 0), ForceMode::VelocityChange);
    Step(5);
    EXPECT_NEAR(kinematic->transform()->position().y, 3.0f, 1e-5f);
}

TEST_F(RigidBodyTest, ForceModesGiveTheVelocitiesOfTheirDefinition) {
    struct Case {
        ForceMode mode;
        float expected;  // after one 0.02 s step, for a push of 10 on a mass of 2
    } cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    // The expected speeds are 0.1, 0.2, 5 and 10: Force is scaled by mass and step, Acceleration
    // by the step, Impulse by mass, and VelocityChange by neither. The mass of 2 keeps the modes
    // apart.
    for (const Case& c : cases) {
        RigidBody* body = BoxBody("pushed", Vector3(0, 0, 0), 1.0f);
        body->SetMass(2.0f);
        body->SetUseGravity(false);
        body->AddForce(Vector3(10, 0, 0), c.mode);
        Step(1);
        EXPECT_NEAR(body->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        EXPECT_NEAR(body->velocity().y, 0.0f, 1e-6f);
        // Every case starts at the origin, so the last body has to go before the next is made, or
        // the two would overlap and push each other.
        DestroyAll();
    }
}

TEST_F(RigidBodyTest, TorqueSpinsAndConstraintsFreeze) {
    RigidBody* spun = BoxBody("spun", Vector3(0, 0, 0), 1.0f);
    spun->SetUseGravity(false);
    // Angular drag would eat into the spin on each step and take it out of the narrow tolerance
    // around 3.
    spun->SetAngularDrag(0);
    spun->AddTorque(Vector3(0, 3, 0), ForceMode::VelocityChange);
    RigidBody* frozen = BoxBody("frozen", Vector3(5, 3, 0), 1.0f);
    // Gravity stays on for this body, so its steady height is the work of the constraint. X is
    // left free: 1 unit per second for 0.2 s moves it from 5 to 5.2.
    frozen->SetConstraints(kFreezePositionY | kFreezeRotation);
    frozen->AddForce(Vector3(1, 0, 0), ForceMode::VelocityChange);
    frozen->AddTorque(Vector3(0, 3, 0), ForceMode::VelocityChange);
    Step(10);
    EXPECT_NEAR(spun->angularVelocity().y, 3.0f, 1e-4f);
    EXPECT_NEAR(frozen->transform()->position().y, 3.0f, 1e-5f) << "gravity cannot move a frozen axis";
    EXPECT_NEAR(frozen->transform()->position().x, 5.2f, 1e-3f);
    EXPECT_NEAR(frozen->angularVelocity().magnitude(), 0.0f, 1e-6f);
}

TEST_F(RigidBodyTest, DragSlowsABodyByItsStepRule) {
    RigidBody* plain = BoxBody("plain", Vector3(0, 0, 0), 1.0f);
    RigidBody* dragged = BoxBody("dragged", Vector3(0, 0, 5), 1.0f);
    for (RigidBody* body : {plain, dragged}) {
        body->SetUseGravity(false);
        body->SetVelocity(Vector3(10, 0, 0));
    }
    dragged->SetDrag(2.0f);
    Step(10);
    EXPECT_NEAR(plain->velocity().x, 10.0f, 1e-4f);
    // Each step multiplies the speed by 1 - 2 * 0.02 = 0.96, giving about 6.648 after ten.
    // Exponential decay would give 6.703, outside the tolerance, so this check fixes the exact
    // rule.
    EXPECT_NEAR(dragged->velocity().x, 10.0f * std::pow(1.0f - 2.0f * 0.02f, 10.0f), 1e-3f);
}

TEST_F(RigidBodyTest, MovingTheTransformTeleportsAndSleepersWake) {
    Floor();
    RigidBody* body = BoxBody("crate", Vector3(0, 0.5f, 0), 1.0f);
    Step(200);
    EXPECT_TRUE(body->IsSleeping());
    // The position is set on the transform, not the body. The next step must take it over and wake
    // the body: x stays at 3 instead of returning to 0, and y is already below 4.
    body->transform()->SetPosition(Vector3(3, 4, 0));
    Step(1);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_NEAR(body->transform()->position().x, 3.0f, 1e-4f);
    EXPECT_LT(body->transform()->position().y, 4.0f);
    Step(150);
    EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(RigidBodyTest, LayersThatIgnoreEachOtherPassThrough) {
    Floor();
    RigidBody* body = BoxBody("crate", Vector3(0, 0.5f, 0), 1.0f, "Collect");
    Step(20);
    EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.02f);
    // The box is resting on the floor when the pair is switched off, so an existing contact must
    // be let go as well. 30 steps are 0.6 s, enough to fall about 1.8 units.
    Physics::IgnoreLayerCollision(Layers::NameToLayer("Collect"), Layers::NameToLayer("Floor"));
    Step(30);
    EXPECT_LT(body->transform()->position().y, -0.5f) << "a pair that already touched is dropped too";
}

TEST_F(RigidBodyTest, FixedJointHoldsTheRelativePose) {
    RigidBody* held = BoxBody("held", Vector3(0, 5, 0), 1.0f);
    held->sceneObject()->AddComponent<FixedJoint>();  // to the world
    RigidBody* top = BoxBody("top", Vector3(10, 5, 0), 1.0f);
    RigidBody* bottom = BoxBody("bottom", Vector3(10, 3, 0), 1.0f);
    FixedJoint* pair = bottom->sceneObject()->AddComponent<FixedJoint>();
    // The joint keeps the offset the bodies have at the start, 5 - 3 = 2 units in y. The boxes
    // have an edge of 1, so there is a gap between them and contact cannot be what keeps them
    // apart.
    pair->connectedBody = top;
    Step(50);
    EXPECT_NEAR(held->transform()->position().y, 5.0f, 0.02f);
    const Vector3 gap = top->transform()->position() - bottom->transform()->position();
    EXPECT_NEAR(gap.x, 0.0f, 0.02f);
    EXPECT_NEAR(gap.y, 2.0f, 0.02f);
    EXPECT_LT(top->transform()->position().y, 4.0f) << "the pair falls together";
    // A push on one end turns the pair as one piece.
    top->AddForce(Vector3(2, 0, 0), ForceMode::VelocityChange);
    Step(20);
    // The push acts on one end, away from the pair's common centre, so it turns the pair: the
    // offset gains an x part while its length stays 2 and the two rotations stay together.
    const Vector3 turned = top->transform()->position() - bottom->transform()->position();
    EXPECT_NEAR(turned.magnitude(), 2.0f, 0.02f);
    EXPECT_GT(turned.x, 0.1f);
    EXPECT_LT(Quaternion::Angle(top->transform()->rotation(), bottom->transform()->rotation()), 1.0f);
}

}  // namespace
}  // namespace engine::testing
