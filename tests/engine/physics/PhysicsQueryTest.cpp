// The queries: hits in order of distance, then creation; layer masks; triggers; answers that
// follow the transforms also while automatic simulation is off.
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/scene/Transform.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace engine::testing {
namespace {

// Along +x from the origin: unit boxes on "Collect" at x = 2, 4 and 6 (the one at 4 with a
// body), a trigger slab at x = 3, and a wall on "Walls" at x = 8.
class PhysicsQueryTest : public PhysicsScene {
protected:
    // Simulation is off so that gravity doesn't pull the box with the body out of the row. The
    // order of creation matters as well: boxes from left to right, then the trigger, then the
    // wall, which is the order that settles equal distances.
    void SetUp() override {
        Physics::autoSimulation = false;
        for (float x : {2.0f, 4.0f, 6.0f}) {
            SceneObject* box = Make("box" + std::to_string(static_cast<int>(x)), Vector3(x, 0, 0), "Collect");
            AddBox(box, Vector3(1, 1, 1));
            boxes.push_back(box);
        }
        // Only the box at 4 gets a body, so hits on the others must report a null rigidbody.
        boxes[1]->AddComponent<RigidBody>();
        trigger = Make("trigger", Vector3(3, 0, 0));
        // The slab spans x from 2.9 to 3.1, in the gap between the first box, which ends at 2.5,
        // and the second, which starts at 3.5.
        AddBox(trigger, Vector3(0.2f, 4, 4))->SetIsTrigger(true);
        wall = Make("wall", Vector3(8, 0, 0), "Walls");
        // Its near face is at x = 7.5 and its top at y = 2, well above the boxes, whose tops are
        // at 0.5.
        AddBox(wall, Vector3(1, 4, 4));
    }
    // A null collider gives "none", so a miss shows up as a readable mismatch rather than a crash.
    static std::string NameOf(const Collider* c) { return c ? c->sceneObject()->name : "none"; }
    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> names;
        for (const RaycastHit& h : hits) names.push_back(NameOf(h.collider));
        return names;
    }
    std::vector<SceneObject*> boxes;
    SceneObject* trigger = nullptr;
    SceneObject* wall = nullptr;
};

TEST_F(PhysicsQueryTest, RaycastFindsTheNearestHitWithItsRecord) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0.2f, 0), Vector3(1, 0, 0), hit));
    EXPECT_EQ(NameOf(hit.collider), "box2");
    // The box is centred at 2 and is 1 wide, so the ray enters it at 2 - 0.5 = 1.5.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.2f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, nullptr);

    ASSERT_TRUE(Physics::Raycast(Ray(Vector3(4, 5, 0), Vector3(0, -1, 0)), hit));
    EXPECT_EQ(NameOf(hit.collider), "box4");
    EXPECT_EQ(hit.rigidbody, boxes[1]->GetComponent<RigidBody>());

    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0.2f, 0), Vector3(1, 0, 0), hit, 1.0f)) << "too short";
    // The same record still held box4 from the cast before, so these checks show that a miss
    // clears it.
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_EQ(hit.point, Vector3::zero());
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0.2f, 0), Vector3(-1, 0, 0), hit));
    // The ray starts at the centre of box4, which spans 3.5 to 4.5, and goes on to the next box.
    ASSERT_TRUE(Physics::Raycast(Vector3(4, 0.2f, 0), Vector3(1, 0, 0), hit, 100, Physics::kDefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(NameOf(hit.collider), "box6") << "a ray that starts inside a collider does not hit it";
}

TEST_F(PhysicsQueryTest, RaycastAllOrdersByDistanceAndHonoursMaskAndTriggers) {
    const Vector3 origin(0, 0.2f, 0);
    const Vector3 right(1, 0, 0);
    // The near faces lie at 1.5, 2.9, 3.5, 5.5 and 7.5, which gives this order although the
    // trigger was created after all three boxes.
    EXPECT_EQ(Names(Physics::RaycastAll(origin, right)),
              (std::vector<std::string>{"box2", "trigger", "box4", "box6", "wall"}));
    EXPECT_EQ(Names(Physics::RaycastAll(origin, right, Physics::kInfinity, Physics::kDefaultRaycastLayers,
                                        QueryTriggerInteraction::Ignore)),
              (std::vector<std::string>{"box2", "box4", "box6", "wall"}));
    // This is a static setting, put back to true in the fixture's TearDown. An explicit Collect,
    // as in the second call below, overrides it.
    Physics::queriesHitTriggers = false;
    EXPECT_EQ(Physics::RaycastAll(origin, right).size(), 4u) << "UseGlobal follows the setting";
    EXPECT_EQ(Physics::RaycastAll(origin, right, Physics::kInfinity, Physics::kDefaultRaycastLayers,
                                  QueryTriggerInteraction::Collide).size(), 5u);
    EXPECT_EQ(Names(Physics::RaycastAll(origin, right, 100, static_cast<int>(Layers::GetMask("Walls")))),
              (std::vector<std::string>{"wall"}));
    // A reach of 5 takes in the face of box4 at 3.5 but not that of box6 at 5.5.
    EXPECT_EQ(Names(Physics::RaycastAll(origin, right, 5.0f, static_cast<int>(Layers::GetMask("Collect")))),
              (std::vector<std::string>{"box2", "box4"}));
}

TEST_F(PhysicsQueryTest, SweepsStopAtTheFirstShapeInTheirPath) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast(Vector3(0, 0, 0), 0.25f, Vector3(1, 0, 0), hit));
    EXPECT_EQ(NameOf(hit.collider), "box2");
    // The distance is how far the sphere's centre travels until its surface touches: 1.5 - 0.25 =
    // 1.25.
    EXPECT_NEAR(hit.distance, 1.25f, 0.01f);
    // A sphere passing above the boxes reaches only the tall wall.
    ASSERT_TRUE(Physics::SphereCast(Vector3(0, 1.2f, 0), 0.25f, Vector3(1, 0, 0), hit, 100,
                                    Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    // The lowest point of the sphere is at 1.2 - 0.25 = 0.95, clear of the box tops at 0.5. The
    // trigger slab is as tall as the wall and would be met first, hence Ignore.
    EXPECT_EQ(NameOf(hit.collider), "wall");

    // The free-cell test of the object layout: a box dropped from above, against walls only.
    const int blockers = static_cast<int>(Layers::GetMask("Walls", "CollectBlocker"));
    // Box4 stands right below, but its layer isn't in the mask, so the cell counts as free.
    EXPECT_FALSE(Physics::BoxCast(Vector3(4, 10, 0), Vector3(0.3f, 0.3f, 0.3f), Vector3(0, -1, 0),
                                  Quaternion::identity(), 10, blockers));
    // The wall's top is at 2, so the box touches it after 10 - 2 - 0.3 = 7.7, within the reach of
    // 10.
    EXPECT_TRUE(Physics::BoxCast(Vector3(8, 10, 0), Vector3(0.3f, 0.3f, 0.3f), Vector3(0, -1, 0),
                                 Quaternion::identity(), 10, blockers));
    ASSERT_TRUE(Physics::BoxCast(Vector3(4, 10, 0), Vector3(0.3f, 0.3f, 0.3f), Vector3(0, -1, 0), hit,
                                 Quaternion::Euler(0, 45, 0), 20, static_cast<int>(Layers::GetMask("Collect"))));
    EXPECT_EQ(NameOf(hit.collider), "box4");
    // The size passed is half the box's extent, so its underside starts 0.3 below the centre and
    // meets the top of box4 at 0.5 after 9.2. The turn about the vertical axis doesn't change its
    // height.
    EXPECT_NEAR(hit.distance, 10 - 0.5f - 0.3f, 0.02f);
}

TEST_F(PhysicsQueryTest, OverlapsGoNearestFirstAndFillABufferWithoutOverrun) {
    const int collect = static_cast<int>(Layers::GetMask("Collect"));
    // The sphere covers x from 2.4 to 5.6. It contains the centre of box4 and reaches the facing
    // sides of box2 at 2.5 and box6 at 5.5, both 1.5 away.
    const std::vector<Collider*> all = Physics::OverlapSphere(Vector3(4, 0, 0), 1.6f, collect);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(NameOf(all[0]), "box4");
    EXPECT_EQ(NameOf(all[1]), "box2") << "equal distances go by creation order";
    EXPECT_EQ(NameOf(all[2]), "box6");

    std::array<Collider*, 2> buffer{};
    // Three colliders overlap but the buffer holds two: the count returned is what was written,
    // and the last in the order is left out.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc(Vector3(4, 0, 0), 1.6f, buffer, collect), 2);
    EXPECT_EQ(NameOf(buffer[0]), "box4");
    EXPECT_EQ(NameOf(buffer[1]), "box2");

    // With radius 1.4 the sphere ends at 2.6 and 5.4, just short of both neighbours.
    EXPECT_EQ(Physics::OverlapSphere(Vector3(4, 0, 0), 1.4f, collect).size(), 1u);
    EXPECT_EQ(Physics::OverlapSphere(Vector3(3, 0, 0), 0.3f).size(), 1u) << "the trigger";
    // The sphere's underside is at 0.9 - 0.5 = 0.4, below the box top at 0.5. In the next check it
    // is at 0.7 and misses.
    EXPECT_TRUE(Physics::CheckSphere(Vector3(4, 0.9f, 0), 0.5f));
    EXPECT_FALSE(Physics::CheckSphere(Vector3(4, 1.2f, 0), 0.5f));
}

TEST_F(PhysicsQueryTest, QueriesFollowTheTransformsWhileSimulationIsOff) {
    // The box now spans y from 4.5 to 5.5, so the ray at 0.2 passes under it, without any step in
    // between.
    boxes[0]->transform()->SetPosition(Vector3(2, 5, 0));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0.2f, 0), Vector3(1, 0, 0), hit, 100, Physics::kDefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(NameOf(hit.collider), "box4");
    boxes[1]->SetActive(false);
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0.2f, 0), Vector3(1, 0, 0), hit, 100, Physics::kDefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(NameOf(hit.collider), "box6");
    Step(10);
    EXPECT_NEAR(boxes[0]->transform()->position().y, 5.0f, 1e-6f) << "nothing moves";
}

TEST_F(PhysicsQueryTest, ABatchAnswersOnTheWorldAsLastPushedAndOnlyWhatItPushesMoves) {
    // Triggers are ignored so that the slab at 3 can't stand in for a box as the first hit.
    auto firstHit = [] {
        RaycastHit hit;
        Physics::Raycast(Vector3(0, 0.2f, 0), Vector3(1, 0, 0), hit, 100, Physics::kDefaultRaycastLayers,
                         QueryTriggerInteraction::Ignore);
        return NameOf(hit.collider);
    };
    EXPECT_EQ(firstHit(), "box2");
    {
        // While a batch is alive, a query doesn't push changed transforms first, so the box moved
        // below is still found at its old place.
        const Physics::QueryBatch outer;
        boxes[0]->transform()->SetPosition(Vector3(2, 5, 0));
        EXPECT_EQ(firstHit(), "box2") << "not pushed yet";
        {
            const Physics::QueryBatch inner;
            // At x = 1 the box has its near face at 0.5, ahead of the stale box2 at 1.5, so the
            // first hit tells whether it was pushed.
            boxes[2]->transform()->SetPosition(Vector3(1, 0, 0));
            (void)boxes[2]->GetComponent<Collider>()->bounds();  // pushes that collider alone
        }
        EXPECT_EQ(firstHit(), "box6") << "the pushed collider moved, the other did not";
    }
    EXPECT_EQ(firstHit(), "box6");
    boxes[2]->transform()->SetPosition(Vector3(6, 0, 0));
    // Box2 is still up at y = 5 and box6 is back at the end of the row, which leaves box4 as the
    // nearest.
    EXPECT_EQ(firstHit(), "box4") << "outside a batch every query pushes the scene";
}

TEST_F(PhysicsQueryTest, ColliderBoundsAndClosestPointFollowScaleAndCenter) {
    SceneObject* scaled = Make("scaled", Vector3(0, 10, 0));
    scaled->transform()->SetLocalScale(Vector3(2, 1, 3));
    BoxCollider* box = AddBox(scaled, Vector3(1, 1, 1));
    box->SetCenter(Vector3(0, 1, 0));
    // Size and centre are both scaled: the half extents are 1 * 2 / 2 = 1 along x and 1 * 3 / 2 =
    // 1.5 along z, and the centre is at 10 + 1 * 1 = 11.
    const Bounds bounds = box->bounds();
    EXPECT_NEAR(bounds.center.y, 11.0f, 1e-4f);
    EXPECT_NEAR(bounds.extents.x, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.extents.z, 1.5f, 1e-4f);
    EXPECT_EQ(box->ClosestPoint(Vector3(5, 11, 0)), Vector3(1, 11, 0));
    EXPECT_EQ(box->ClosestPoint(Vector3(0.5f, 11, 0)), Vector3(0.5f, 11, 0)) << "inside";

    SphereCollider* ball = Make("ball", Vector3(0, 20, 0))->AddComponent<SphereCollider>();
    ball->transform()->SetLocalScale(Vector3(1, 3, 1));
    // The sphere's radius of 0.5 times 3 is 1.5, so its top is at 20 + 1.5 = 21.5.
    EXPECT_NEAR(ball->ClosestPoint(Vector3(0, 30, 0)).y, 21.5f, 1e-4f) << "radius scaled by the largest axis";

    MeshCollider* hull = Make("hull", Vector3(0, 30, 0))->AddComponent<MeshCollider>();
    // The points form a pyramid with its base at y = 0 and its tip at y = 2, which the object's
    // position lifts to 30 and 32.
    hull->SetPoints({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 2, 0}});
    // The point lies below the pyramid, so the nearest spot is on its base.
    const Vector3 onHull = hull->ClosestPoint(Vector3(0, 25, 0));
    EXPECT_NEAR(onHull.y, 30.0f, 0.02f);
    EXPECT_NEAR(hull->bounds().size().y, 2.0f, 0.02f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 40, 0), Vector3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, hull);
    EXPECT_NEAR(hit.point.y, 32.0f, 0.02f);
}

}  // namespace
}  // namespace engine::testing
