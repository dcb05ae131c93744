// What a scene at rest costs and keeps: sleeping bodies and statics, the one-collider shape,
// and the push that skips what did not change.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/FloorOpening.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Transform.h"
#include "engine/serialization/RecordJson.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace engine::testing {
namespace {

using PhysicsAtRestTest = PhysicsScene;

// Steps until Bullet's rest time has passed for a body that stopped moving.
constexpr int kSettle = 200;

TEST_F(PhysicsAtRestTest, RestingBodiesSleepAndWakeForWhatTheGameChanges) {
    SceneObject* floor = Floor();
    RigidBody* crate = BoxBody("crate", Vector3(0, 0.5f, 0), 1.0f);
    Step(kSettle);
    ASSERT_TRUE(crate->IsSleeping());

    // A field changed on a sleeping body's collider takes effect at the next push.
    auto* box = crate->sceneObject()->GetComponent<BoxCollider>();
    box->SetSize(Vector3(2, 2, 2));
    Step();
    EXPECT_NEAR(box->bounds().size().x, 2.0f, 1e-3f);

    // Moving a sleeping body's transform teleports it.
    crate->transform()->SetPosition(Vector3(3, 5, 0));
    Step();
    EXPECT_FALSE(crate->IsSleeping());
    EXPECT_LT(crate->transform()->position().y, 5.0f);
    EXPECT_NEAR(crate->transform()->position().x, 3.0f, 1e-3f);
    Step(kSettle);
    ASSERT_TRUE(crate->IsSleeping());

    // A static collider taken from under a sleeping body lets it fall.
    floor->transform()->SetPosition(Vector3(100, -0.5f, 0));
    Step(40);
    EXPECT_LT(crate->transform()->position().y, 0.0f);
}

TEST_F(PhysicsAtRestTest, ASleepingBodyStillSeesItsSettingsAndMovesAfterOthersCameAndWent) {
    SceneObject* floor = Floor();
    RigidBody* crate = BoxBody("crate", Vector3(0, 0.5f, 0), 1.0f);
    Step(kSettle);
    ASSERT_TRUE(crate->IsSleeping());

    // Transforms that come and go hand their watch slots on; the crate's moves still show.
    for (int round = 0; round < 3; ++round) {
        std::vector<SceneObject*> others;
        for (int i = 0; i < 20; ++i) others.push_back(BoxBody("other", Vector3(5.0f + i, 0.5f, 5), 0.5f)->sceneObject());
        Step();
        for (SceneObject* other : others) DestroyNow(other);
        Step();
    }
    crate->transform()->SetPosition(Vector3(-3, 0.5f, 0));
    Step();
    EXPECT_NEAR(crate->transform()->position().x, -3.0f, 1e-3f);
    Step(kSettle);
    ASSERT_TRUE(crate->IsSleeping());

    // A setting changed while it sleeps takes effect at the next push: without gravity it
    // stays where it is when the floor goes.
    crate->SetUseGravity(false);
    floor->transform()->SetPosition(Vector3(100, -0.5f, 0));
    Step(40);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 1e-3f);
}

TEST_F(PhysicsAtRestTest, SettingsReadByNameReachASleepingBody) {
    SceneObject* floor = Floor();
    SceneObject* step = Make("step", Vector3(0, 0.5f, 0));
    BoxCollider* stepBox = AddBox(step, Vector3(1, 1, 1));
    RigidBody* crate = BoxBody("crate", Vector3(0, 1.5f, 0), 1.0f);
    RigidBody* floating = BoxBody("floating", Vector3(4, 0.5f, 0), 1.0f);
    Step(kSettle);
    ASSERT_TRUE(crate->IsSleeping());
    ASSERT_TRUE(floating->IsSleeping());

    // As a scene or prefab file sets them: by name, through the field list, not the setters.
    ASSERT_TRUE(RecordJson::FromText(R"({"isTrigger": true})", *stepBox).ok());
    ASSERT_TRUE(RecordJson::FromText(R"({"useGravity": false})", *floating).ok());
    EXPECT_TRUE(stepBox->isTrigger());
    EXPECT_FALSE(floating->useGravity());
    Step(40);
    EXPECT_LT(crate->transform()->position().y, 1.2f) << "the step it slept on became a trigger";
    // Without gravity the floating crate stays where it is when the floor goes.
    floor->transform()->SetPosition(Vector3(100, -0.5f, 0));
    Step(40);
    EXPECT_NEAR(floating->transform()->position().y, 0.5f, 1e-3f);
}

TEST_F(PhysicsAtRestTest, ABodyBesideAnOpeningSleepsUntilItComesToFitIt) {
    Floor();
    SceneObject* hole = Make("hole", Vector3(-3, 0, 0), "Hole");
    hole->AddComponent<FloorOpening>()->radius = 0.5f;
    // Within the opening's reach but off its centre: it rests on the floor.
    RigidBody* crate = BoxBody("crate", Vector3(-2.4f, 0.2f, 0), 0.4f);
    Step(kSettle);
    EXPECT_TRUE(crate->IsSleeping()) << "an opening that does not take it leaves it asleep";
    EXPECT_NEAR(crate->transform()->position().y, 0.2f, 0.03f);

    // The opening moves under it: it wakes and falls through.
    hole->transform()->SetPosition(Vector3(-2.4f, 0, 0));
    Step(40);
    EXPECT_LT(crate->transform()->position().y, -0.5f);
}

// Records whether a downward ray at its object's place still meets the object's collider while
// the object is being switched off or destroyed.
class RayOnDisable : public Component {
public:
    bool* hitsSelf = nullptr;
    void OnDisabled() override {
        RaycastHit hit;
        const Vector3 above = transform()->position() + Vector3(0, 5, 0);
        *hitsSelf = Physics::Raycast(above, Vector3(0, -1, 0), hit) && hit.collider &&
                    hit.collider->sceneObject() == sceneObject();
    }
};

TEST_F(PhysicsAtRestTest, WhatARestingObjectBecomesIsSeenAtTheNextStep) {
    Floor();
    RigidBody* crate = BoxBody("crate", Vector3(0, 0.5f, 0), 1.0f);
    SceneObject* shelf = Make("shelf", Vector3(4, 0.5f, 0));
    SceneObject* plank = Make("plank", Vector3(4, 0.5f, 0));
    plank->transform()->SetParent(shelf->transform());
    BoxCollider* plankBox = AddBox(plank, Vector3(1, 1, 1));
    Step(kSettle);
    ASSERT_TRUE(crate->IsSleeping());

    // A sleeping body's object switched off leaves the world at the next step, and comes back.
    crate->sceneObject()->SetActive(false);
    Step();
    EXPECT_FALSE(crate->record()->inWorld);
    crate->sceneObject()->SetActive(true);
    Step();
    EXPECT_TRUE(crate->record()->inWorld);

    // A static collider whose parent is switched off leaves with it.
    shelf->SetActive(false);
    Step();
    EXPECT_FALSE(plankBox->record()->inWorld);
    shelf->SetActive(true);
    Step();
    EXPECT_TRUE(plankBox->record()->inWorld);

    // A layer change on a resting collider takes effect: for queries...
    const int walls = Layers::NameToLayer("Walls");
    const int wallsMask = 1 << walls;
    EXPECT_FALSE(Physics::Raycast(Vector3(4, 5, 0), Vector3(0, -1, 0), Physics::kInfinity, wallsMask));
    plank->SetLayer(walls);
    EXPECT_TRUE(Physics::Raycast(Vector3(4, 5, 0), Vector3(0, -1, 0), Physics::kInfinity, wallsMask));
    // ...and for a sleeping body, whose new layer no longer meets the floor's.
    constexpr int kLoose = 20;
    Physics::IgnoreLayerCollision(kLoose, Layers::NameToLayer("Floor"));
    crate->sceneObject()->SetLayer(kLoose);
    Step(20);
    EXPECT_LT(crate->transform()->position().y, 0.0f);
}

TEST_F(PhysicsAtRestTest, AnObjectOnItsWayOutIsGoneForItsOwnCallbacks) {
    Floor();
    RigidBody* crate = BoxBody("crate", Vector3(0, 0.5f, 0), 1.0f);
    bool hitsSelf = true;
    crate->sceneObject()->AddComponent<RayOnDisable>()->hitsSelf = &hitsSelf;
    Step(kSettle);
    ASSERT_TRUE(crate->IsSleeping());
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0)));

    // Switched off: the query from its own OnDisabled no longer meets it.
    crate->sceneObject()->SetActive(false);
    EXPECT_FALSE(hitsSelf);
    hitsSelf = true;
    crate->sceneObject()->SetActive(true);
    Step(kSettle);

    // Destroyed: the same from the callbacks of its destruction.
    DestroyNow(crate->sceneObject());
    EXPECT_FALSE(hitsSelf);
}

TEST_F(PhysicsAtRestTest, OneColliderAtTheCentreIsTheBodysShape) {
    Floor();
    RigidBody* single = BoxBody("single", Vector3(0, 0.5f, 0), 1.0f);
    RigidBody* pair = BoxBody("pair", Vector3(4, 0.5f, 0), 1.0f);
    SceneObject* part = Make("part", Vector3(4, 1.5f, 0));
    part->transform()->SetParent(pair->transform());
    AddBox(part, Vector3(1, 1, 1));
    RigidBody* turned = BoxBody("turned", Vector3(-4, 0.5f, 0), 1.0f);
    SceneObject* turnedPart = Make("turnedPart", Vector3(-4, 0.5f, 0));
    turnedPart->transform()->SetRotation(Quaternion::Euler(Vector3(0, 30, 0)));
    turnedPart->transform()->SetParent(turned->transform());
    turned->sceneObject()->GetComponent<BoxCollider>()->SetEnabled(false);
    AddBox(turnedPart, Vector3(1, 1, 1));
    Step();

    PhysicsWorld& world = Physics::World();
    EXPECT_TRUE(world.UsesChildShapeDirectly(single->record()));
    EXPECT_FALSE(world.UsesChildShapeDirectly(pair->record()));
    EXPECT_FALSE(world.UsesChildShapeDirectly(turned->record()));

    // Queries still name the collider that was hit, whichever shape Bullet works on.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, single->sceneObject()->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, single);

    // A second collider makes it a compound; taking it away makes it direct again.
    SceneObject* extra = Make("extra", Vector3(0, 1.5f, 0));
    extra->transform()->SetParent(single->transform());
    BoxCollider* extraBox = AddBox(extra, Vector3(1, 1, 1));
    Step();
    EXPECT_FALSE(world.UsesChildShapeDirectly(single->record()));
    extraBox->SetEnabled(false);
    Step();
    EXPECT_TRUE(world.UsesChildShapeDirectly(single->record()));
}

TEST_F(PhysicsAtRestTest, PartsOfAMovingBodyFollowItAndTheirOwnMoves) {
    Floor();
    RigidBody* body = BoxBody("body", Vector3(0, 3, 0), 1.0f);
    SceneObject* arm = Make("arm", Vector3(1.5f, 3, 0));
    arm->transform()->SetParent(body->transform());
    BoxCollider* armBox = AddBox(arm, Vector3(0.5f, 0.5f, 0.5f));
    Step(5);
    const Vector3 offset = arm->transform()->position() - body->transform()->position();
    EXPECT_NEAR(offset.x, 1.5f, 1e-3f);
    // The part moved within the body while the body falls: the body's shape follows.
    arm->transform()->SetLocalPosition(Vector3(-2, 0, 0));
    Step();
    const Bounds bounds = armBox->bounds();
    EXPECT_NEAR(bounds.center.x - body->transform()->position().x, -2.0f, 0.05f);
}

TEST_F(PhysicsAtRestTest, ASleepingLevelStepsWithoutTouchingTheTransforms) {
    Floor();
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < 10; ++i) bodies.push_back(BoxBody("piece", Vector3(2.0f * i, 0.5f, 0), 1.0f));
    Step(kSettle);
    std::vector<uint64_t> versions;
    for (RigidBody* body : bodies) {
        ASSERT_TRUE(body->IsSleeping());
        versions.push_back(body->transform()->version());
    }
    Step(10);
    for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(bodies[i]->transform()->version(), versions[i]);
}

}  // namespace
}  // namespace engine::testing
