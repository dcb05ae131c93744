// The Bullet world on its own, without scene objects: the rules it adds to Bullet (the floor
// opening, the pair rule of triggers, query order and the mapping of compound parts back to
// colliders).
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include "engine/physics/Layers.h"

namespace engine {
namespace {

constexpr float kStep = 0.02f;

// Poses built here carry no rotation, so every box in these tests starts aligned with the axes and
// its faces can be read straight from position and half extents.
btTransform At(float x, float y, float z) { return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)); }

PhysicsShapeDesc Box(float hx, float hy, float hz) {
    PhysicsShapeDesc d;
    d.type = PhysicsShapeType::Box;
    d.halfExtents = btVector3(hx, hy, hz);
    return d;
}

class PhysicsWorldTest : public ::testing::Test {
protected:
    // The framework builds a new fixture for each test, so each one starts with its own world. The
    // layer matrix is not part of it and outlives the test.
    PhysicsWorld world;

    // `half` holds half extents. Shape, pose, layer and trigger flag are all set before the
    // collider enters the world; a later change to the layer needs UpdateCollider. With no body
    // assigned, the box is static.
    PhysicsCollider* StaticBox(btVector3 half, btTransform pose, int layer = 0, bool trigger = false) {
        PhysicsCollider* c = world.AddCollider(nullptr);
        c->shape = Box(half.x(), half.y(), half.z());
        c->pose = pose;
        c->layer = layer;
        c->isTrigger = trigger;
        world.SetColliderInWorld(c, true);
        return c;
    }
    // The centre at y = -0.5 with a half height of 0.5 puts the top face at y = 0, so a box of
    // half edge h rests with its origin at y = h.
    PhysicsCollider* Floor() {
        PhysicsCollider* floor = StaticBox(btVector3(20, 0.5f, 20), At(0, -0.5f, 0), Layers::NameToLayer("Floor"));
        floor->isFloor = true;
        return floor;
    }
    // A dynamic body of one box collider whose object origin is at `pose`.
    PhysicsBody* BoxBody(float half, btTransform pose, std::vector<PhysicsCollider*>* parts = nullptr) {
        PhysicsBody* body = world.AddBody(nullptr);
        world.SetBodyInWorld(body, true);
        world.SetBodyPose(body, pose, true);
        PhysicsCollider* c = world.AddCollider(nullptr);
        c->shape = Box(half, half, half);
        c->body = body;
        world.SetColliderInWorld(c, true);
        if (parts) parts->push_back(c);
        return body;
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) world.Step(kStep);
    }
};

TEST_F(PhysicsWorldTest, OpeningLetsThroughOnlyBodiesThatFit) {
    Floor();
    PhysicsOpening* opening = world.AddOpening();
    opening->centre = btVector3(0, 0, 0);
    opening->radius = 0.6f;
    opening->active = true;
    // Half-diagonal of the footprint: 0.35, 0.57 fit a radius of 0.6; 0.64 and 0.85 do not.
    const float halves[] = {0.25f, 0.4f, 0.45f, 0.6f};
    // The third box, half edge 0.45, is the telling case: its half width is below the radius of
    // 0.6, yet its corners reach 0.64. A rule that looked at the width alone would let it fall.
    std::vector<PhysicsBody*> bodies;
    for (float half : halves) bodies.push_back(BoxBody(half, At(0, half, 0)));
    // Each body stands alone over the opening: the others are set far away meanwhile.
    for (size_t i = 0; i < bodies.size(); ++i) {
        // The waiting boxes stand at x = 10, 13, 16 and 19. The spacing of 3 keeps even the
        // widest, 1.2 across, from touching its neighbour, and all stay over the floor, which ends
        // at x = 20.
        for (size_t j = 0; j < bodies.size(); ++j) {
            world.SetBodyPose(bodies[j], At(i == j ? 0.0f : 10.0f + 3.0f * static_cast<float>(j), halves[j], 0), true);
        }
        // 60 steps are 1.2 s. With gravity near 10 a free fall covers about 7 units in that time,
        // far past the limit of -1, while a held box has time to settle.
        Run(60);
        const float y = world.GetBodyPose(bodies[i]).getOrigin().y();
        if (i < 2) {
            EXPECT_LT(y, -1.0f) << "body " << i << " should have fallen through";
        } else {
            EXPECT_NEAR(y, halves[i], 0.05f) << "body " << i << " should rest on the floor";
        }
        // A box that has had its turn leaves the world, so the pose it is still given in later
        // rounds cannot put it in the way.
        world.SetBodyInWorld(bodies[i], false);
    }
}

TEST_F(PhysicsWorldTest, TriggerPairsNeedABodyAndFollowTheMatrix) {
    PhysicsCollider* trigger = StaticBox(btVector3(1, 1, 1), At(0, 0, 0), 0, true);
    StaticBox(btVector3(0.2f, 0.2f, 0.2f), At(0, 0, 0));  // static inside: no pair
    std::vector<PhysicsCollider*> parts;
    PhysicsBody* body = BoxBody(0.2f, At(0, 0, 0), &parts);
    // The body is already in the world when gravity is switched off, so UpdateBody has to follow.
    // Without gravity it stays where it is put, and only the pose changes below begin or end a
    // pair.
    body->useGravity = false;
    world.UpdateBody(body);
    world.Step(kStep);
    // Pairs are refreshed after the step, and the two lists then describe this update alone: the
    // next one no longer reports this pair as begun.
    world.UpdateTriggerPairs();
    ASSERT_EQ(world.BeganPairs().size(), 1u);
    EXPECT_EQ(world.BeganPairs()[0].first, trigger);
    EXPECT_EQ(world.BeganPairs()[0].second, parts[0]);

    // At x = 5 the body spans 4.8 to 5.2, clear of the trigger, which ends at x = 1.
    world.SetBodyPose(body, At(5, 0, 0), true);
    world.Step(kStep);
    world.UpdateTriggerPairs();
    EXPECT_TRUE(world.BeganPairs().empty());
    ASSERT_EQ(world.EndedPairs().size(), 1u);

    const int bodyLayer = Layers::NameToLayer("Collect");
    parts[0]->layer = bodyLayer;
    world.UpdateCollider(parts[0]);
    Layers::SetIgnoreCollision(0, bodyLayer, true);
    world.SetBodyPose(body, At(0, 0, 0), true);
    world.Step(kStep);
    world.UpdateTriggerPairs();
    EXPECT_TRUE(world.BeganPairs().empty()) << "ignored layers do not meet in triggers";
    // The matrix is shared by all tests, so the ignored pair must not outlive this one. The only
    // check since the change is an EXPECT, which does not leave the test, so the reset runs even
    // if it fails.
    Layers::ResetToDefaults();
}

TEST_F(PhysicsWorldTest, QueriesNameTheCompoundPartThatWasHit) {
    PhysicsBody* body = world.AddBody(nullptr);
    body->useGravity = false;
    world.SetBodyInWorld(body, true);
    world.SetBodyPose(body, At(0, 0, 0), true);
    PhysicsCollider* left = world.AddCollider(nullptr);
    left->shape = Box(0.5f, 0.5f, 0.5f);
    left->body = body;
    left->localInBody = At(-2, 0, 0);
    PhysicsCollider* right = world.AddCollider(nullptr);
    right->shape = Box(0.5f, 0.5f, 0.5f);
    right->body = body;
    right->localInBody = At(2, 0, 0);
    world.SetColliderInWorld(left, true);
    world.SetColliderInWorld(right, true);

    std::vector<PhysicsRawHit> hits;
    // The ray starts at y = 5 above the right box, whose top face is at 0.5: distance 5 - 0.5 =
    // 4.5, normal straight up.
    world.RaycastAll(btVector3(2, 5, 0), btVector3(0, -1, 0), 10, ~0u, true, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, right);
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hits[0].normal.y(), 1.0f, 1e-3f);

    // The moving box reaches 0.1 below its centre, so it travels 5 - 0.1 - 0.5 = 4.4. The list
    // still holds the ray's hit here; a size of 1 afterwards shows that a query replaces its
    // contents.
    world.SweepAll(Box(0.1f, 0.1f, 0.1f), At(-2, 5, 0), btVector3(0, -1, 0), 10, ~0u, true, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, left);
    EXPECT_NEAR(hits[0].distance, 4.4f, 1e-2f);

    // The inner faces are at x = -1.5 and 1.5, so a radius of 1.6 reaches both boxes by 0.1 at
    // equal distance, leaving only creation order to decide.
    world.OverlapSphere(btVector3(0, 0, 0), 1.6f, ~0u, true, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, left) << "equal distances go by creation order";
    EXPECT_EQ(hits[1].collider, right);
}

}  // namespace
}  // namespace engine
