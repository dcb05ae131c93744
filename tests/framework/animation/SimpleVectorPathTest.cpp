// SimpleVectorPath: length, positions and directions along the line, and the walking tweens.
//
// Sections:
//   1. Fixture (the L-shaped path (0,0,0) -> (3,0,0) -> (3,4,0), length 7)
//   2. Length and positions
//   3. Walking onto and along the path

#include <gtest/gtest.h>

#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "framework/animation/SimpleVectorPath.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

// ---- 1. Fixture -------------------------------------------------------------------------

class SimpleVectorPathTest : public engine::testing::LoggedEngineFixture {
protected:
    // Builds the path from three child objects placed in world space: a segment of 3 along x, then
    // one of 4 along y. The tests hold these numbers, so moving a point here changes their
    // expected results.
    SimpleVectorPathTest() {
        path = SceneObject::Create("Path")->AddComponent<SimpleVectorPath>();
        for (Vector3 p : {Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(3, 4, 0)}) {
            SceneObject* point = SceneObject::Create("Point", path->transform());
            point->transform()->SetPosition(p);
            path->points.emplace_back(point->transform());
        }
        walker = SceneObject::Create("Walker")->transform();
    }

    // Compares by component with a small tolerance, since positions and directions come out of
    // float interpolation and normalising.
    static void ExpectVector(Vector3 actual, Vector3 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    }

    SimpleVectorPath* path = nullptr;
    Transform* walker = nullptr;
};

// ---- 2. Length and positions ------------------------------------------------------------

TEST_F(SimpleVectorPathTest, PositionAndDirectionAlongTheLine) {
    // Distance 5, for example, uses up the first segment of 3 and goes 2 into the second, which
    // gives (3, 2, 0) facing up y.
    struct Case {
        float distance;
        Vector3 position;
        Vector3 direction;
    };
    const Case cases[] = {
        {5.0f, {3, 2, 0}, {0, 1, 0}},
        {-1.0f, {0, 0, 0}, {1, 0, 0}},   // clamped to the start
        {10.0f, {3, 4, 0}, {0, 1, 0}},   // clamped to the end
        {3.0f, {3, 0, 0}, {1, 0, 0}},    // a corner belongs to the segment before it
        {1.5f, {1.5f, 0, 0}, {1, 0, 0}},
    };
    EXPECT_FLOAT_EQ(path->totalLength(), 7.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        auto at = path->GetPositionAndDirection(c.distance);
        ExpectVector(at.position, c.position);
        ExpectVector(at.direction, c.direction);
        // The plain position lookup has to agree with the combined one, clamping included.
        ExpectVector(path->GetPosition(c.distance), c.position);
    }
}

TEST_F(SimpleVectorPathTest, LengthIsCachedAtTheFirstReadWhilePositionsFollowThePoints) {
    // This first read fills the cache and must come before the points move; read later, the length
    // would be that of the changed path.
    EXPECT_FLOAT_EQ(path->totalLength(), 7.0f);
    path->points[2]->SetPosition({3, 10, 0});
    EXPECT_FLOAT_EQ(path->totalLength(), 7.0f);
    // Distance 7 now falls inside the longer last segment.
    ExpectVector(path->GetPosition(7.0f), {3, 4, 0});
    // Shrinking the path leaves the cached length past its end: the last point answers.
    path->points[2]->SetPosition({3, 1, 0});
    // The path is now 3 + 1 = 4 long but the cached length still lets 7 through. The search runs
    // out of segments and answers with the last point and the last segment's direction.
    auto at = path->GetPositionAndDirection(7.0f);
    ExpectVector(at.position, {3, 1, 0});
    ExpectVector(at.direction, {0, 1, 0});
}

TEST_F(SimpleVectorPathTest, ZeroLengthSegmentHasNoDirection) {
    // The first two points now coincide, so distance 0 falls on a segment of length 0. A zero
    // direction is expected there, where normalising by the length would divide by zero.
    path->points[1]->SetPosition({0, 0, 0});
    auto at = path->GetPositionAndDirection(0.0f);
    ExpectVector(at.position, {0, 0, 0});
    ExpectVector(at.direction, {0, 0, 0});
}

TEST_F(SimpleVectorPathTest, PathWithTooFewLivePointsAnswersWithoutADirection) {
    // Destroyed points keep their entries in the list, so index 2 is still valid after point 1 has
    // gone. One live point remains: it gives the position, but there is no segment to give a
    // length or a direction.
    engine::DestroyImmediate(path->points[1]->sceneObject());
    engine::DestroyImmediate(path->points[2]->sceneObject());
    auto at = path->GetPositionAndDirection(2.0f);
    ExpectVector(at.position, {0, 0, 0});
    ExpectVector(at.direction, {0, 0, 0});
    EXPECT_FLOAT_EQ(path->totalLength(), 0.0f);
}

// ---- 3. Walking -------------------------------------------------------------------------

TEST_F(SimpleVectorPathTest, WalkAlongTakesLengthOverSpeedAndFacesTheWayOfTravel) {
    int arrived = 0;
    // 7 units at speed 5 take 1.4 s. After 0.3 s the walker has gone 1.5 units, after 1.3 s it has
    // gone 6.5 and is on the upward segment, and the step to 1.5 s passes the end and runs the
    // callback.
    path->AnimateObjectAlongPath(walker, 5.0f, [&] { ++arrived; });
    engine.RunFrames(3, 0.1f);
    ExpectVector(walker->position(), {1.5f, 0, 0});
    ExpectVector(walker->forward(), {1, 0, 0});
    engine.RunFrames(10, 0.1f);  // 1.3 s
    EXPECT_EQ(arrived, 0);
    ExpectVector(walker->forward(), {0, 1, 0});
    engine.RunFrames(2, 0.1f);  // 1.5 s
    EXPECT_EQ(arrived, 1);
    ExpectVector(walker->position(), {3, 4, 0});
}

TEST_F(SimpleVectorPathTest, ApproachWaitsOutTheDelayThenWalksOnWithoutAnother) {
    walker->SetPosition({-5, 0, 0});
    int arrived = 0;
    // The approach covers 5 units at speed 5, so it takes 1 s after the 2 s delay. The delay
    // counts once, before the approach; the walk along the path follows without it.
    path->AnimateObjectToAndAlongPath(walker, 5.0f, [&] { ++arrived; }, 2.0f);
    ExpectVector(walker->forward(), {1, 0, 0});  // turned to the first point at once
    engine.RunFrames(8, 0.25f);                   // 2 s of delay
    ExpectVector(walker->position(), {-5, 0, 0});
    engine.RunFrames(2, 0.25f);
    ExpectVector(walker->position(), {-2.5f, 0, 0});
    engine.RunFrames(2, 0.25f);  // the approach of 1 s ends here
    ExpectVector(walker->position(), {0, 0, 0});
    engine.RunFrames(1, 0.25f);  // the walk advances in the very next step
    ExpectVector(walker->position(), {1.25f, 0, 0});
    // With the step above this makes 1.5 s of walking, just past the 1.4 s the path needs.
    engine.RunFrames(5, 0.25f);
    EXPECT_EQ(arrived, 1);
    ExpectVector(walker->position(), {3, 4, 0});
}

TEST_F(SimpleVectorPathTest, NonPositiveSpeedIsRefusedInsteadOfStartingAnEndlessTween) {
    int arrived = 0;
    // The duration is length over speed, so speed 0 would give an infinite one and a negative
    // speed a negative one. Both calls log an error and start nothing, so the callback stays
    // silent.
    path->AnimateObjectAlongPath(walker, 0.0f, [&] { ++arrived; });
    path->AnimateObjectToPath(walker, -1.0f, [&] { ++arrived; });
    EXPECT_EQ(log.Count(engine::LogType::Error, "speed must be positive"), 2);
    engine.RunFrames(4, 0.25f);
    EXPECT_EQ(arrived, 0);
}

TEST_F(SimpleVectorPathTest, WalkerDestroyedMidWayIsLeftAloneAndTheTweenStillEnds) {
    int arrived = 0;
    path->AnimateObjectAlongPath(walker, 5.0f, [&] { ++arrived; });
    engine.RunFrames(2, 0.25f);
    // Destroyed after 0.5 s of the 1.4 s walk. The tween is not tied to the walker's life: it runs
    // out its time and still calls back, so code waiting for the arrival is not left hanging.
    engine::DestroyImmediate(walker->sceneObject());
    engine.RunFrames(6, 0.25f);
    EXPECT_EQ(arrived, 1);
}

}  // namespace
