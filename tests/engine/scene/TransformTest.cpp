/*
 * Checks the scene's transform hierarchy and the vector, quaternion, matrix and bounds math
 * against hand-worked numbers, mostly within a small tolerance. Two table-driven tests run once
 * per row, one for parent and child poses and one for Euler angles. Tests that create scene
 * objects construct a manually clocked Engine first, as a fixture member or a local, while the
 * pure math tests do without. The last test follows one child through a chain of changes, each
 * step measured against the version left by the step before.
 */
#include <gtest/gtest.h>

#include "engine/loop/Engine.h"
#include "engine/math/Bounds.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Objects.h"

namespace engine {
namespace {

::testing::AssertionResult Near(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    // The tolerance is an absolute distance and inclusive, not a per-axis or relative one. A
    // failure carries both vectors, so a broken table row can be read from the log.
    if (Vector3::Distance(a, b) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Expected world position is the parent position plus the parent's rotation applied to the scaled
// local position.
struct PoseCase {
    const char* name;
    Vector3 parentPosition;
    Vector3 parentEuler;
    Vector3 parentScale;
    Vector3 localPosition;
    Vector3 expectedWorld;
};

class TransformPoseTest : public ::testing::TestWithParam<PoseCase> {
protected:
    // Googletest builds a new fixture for each row, so this Engine exists before the test body
    // creates its objects and goes away after it.
    Engine engine{ClockMode::Manual};
};

TEST_P(TransformPoseTest, WorldFollowsParentAndPointsRoundTrip) {
    const PoseCase& p = GetParam();
    SceneObject* parent = SceneObject::Create("Parent");
    parent->transform()->SetPosition(p.parentPosition);
    parent->transform()->SetEulerAngles(p.parentEuler);
    parent->transform()->SetLocalScale(p.parentScale);
    SceneObject* child = SceneObject::Create("Child", parent->transform());
    child->transform()->SetLocalPosition(p.localPosition);
    EXPECT_TRUE(Near(child->transform()->position(), p.expectedWorld));

    Transform* t = parent->transform();
    Vector3 probe(0.3f, -2.0f, 5.0f);
    // The round trip can only work while no parent scale axis is zero, which holds for each row in
    // the table.
    EXPECT_TRUE(Near(t->InverseTransformPoint(t->TransformPoint(probe)), probe));

    // Moving under a new parent while keeping the world pose changes only the local pose.
    SceneObject* other = SceneObject::Create("Other");
    other->transform()->SetPosition({-4, 1, 2});
    other->transform()->SetEulerAngles({0, 45, 0});
    child->transform()->SetParent(other->transform(), true);
    EXPECT_TRUE(Near(child->transform()->position(), p.expectedWorld));
    // With false the local values are kept instead, so the child's world position moves to
    // whatever its local position was under the other parent.
    child->transform()->SetParent(nullptr, false);
    EXPECT_TRUE(Near(child->transform()->position(), child->transform()->localPosition()));
}

// Scaled, for example: local (1,1,1) times (2,3,4) is (2,3,4), and adding the parent's (0,1,0)
// gives (2,4,4). Row names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Poses, TransformPoseTest,
    ::testing::Values(PoseCase{"Translated", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 2, 3}},
                      // Turning 90 degrees about y takes local +x to world -z.
                      PoseCase{"TurnedAboutY", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, -1}},
                      PoseCase{"Scaled", {0, 1, 0}, {0, 0, 0}, {2, 3, 4}, {1, 1, 1}, {2, 4, 4}},
                      PoseCase{"TurnedAboutX", {0, 0, 0}, {90, 0, 0}, {1, 1, 1}, {0, 0, 1}, {0, -1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EulerCase {
    Vector3 euler;
    Vector3 forward;  // where the rotation takes +z
};

class EulerTest : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerTest, EulerAnglesRoundTripAndRotateForward) {
    Quaternion q = Quaternion::Euler(GetParam().euler);
    EXPECT_TRUE(Near(q * Vector3::forward(), GetParam().forward));
    // Rotations are compared rather than angles, because one rotation has many Euler triples: -30
    // and 330 degrees about x are the same turn.
    EXPECT_EQ(Quaternion::Euler(q.eulerAngles()), q);
}

// Forward works out as (cos x · sin y, -sin x, cos x · cos y). For {30,45,60} that is 0.866 ·
// 0.7071 = 0.6124, then -0.5, then 0.6124. The z angle drops out because it turns about the
// forward axis itself, as the {0,0,90} row shows.
INSTANTIATE_TEST_SUITE_P(Angles, EulerTest,
                         ::testing::Values(EulerCase{{0, 90, 0}, {1, 0, 0}}, EulerCase{{90, 0, 0}, {0, -1, 0}},
                                           EulerCase{{0, 0, 90}, {0, 0, 1}}, EulerCase{{30, 45, 60}, {0.6124f, -0.5f, 0.6124f}},
                                           EulerCase{{-30, 200, 10}, {-0.2962f, 0.5f, -0.8138f}}));

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
    // A quaternion product acts from right to left, so the 10 degrees about z come first and the
    // 40 about y last. Swapping factors would give a different rotation.
    Quaternion composed = Quaternion::AngleAxis(40, Vector3::up()) * Quaternion::AngleAxis(20, Vector3::right()) *
                          Quaternion::AngleAxis(10, Vector3::forward());
    EXPECT_EQ(Quaternion::Euler(20, 40, 10), composed);
    EXPECT_TRUE(Near(Quaternion::Euler(20, 40, 10).eulerAngles(), {20, 40, 10}, 1e-3f));
}

TEST(QuaternionTest, LookRotationSlerpAndMatrixAgree) {
    Quaternion look = Quaternion::LookRotation({1, 0, 1}, Vector3::up());
    EXPECT_TRUE(Near(look * Vector3::forward(), Vector3(1, 0, 1).normalized()));
    // Slerp turns at a constant rate, so halfway from no turn to 90 degrees is exactly 45.
    Quaternion half = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f);
    EXPECT_EQ(half, Quaternion::Euler(0, 45, 0));
    // The scale is uniform and non-zero, so the matrix can be inverted and split back into the
    // rotation and scale it was built from.
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, look, {2, 2, 2});
    EXPECT_TRUE(Near((m.inverse() * m).MultiplyPoint({4, 5, 6}), {4, 5, 6}));
    EXPECT_EQ(m.rotation(), look);
    EXPECT_TRUE(Near(m.lossyScale(), {2, 2, 2}));
}

TEST(MathfTest, RoundsHalvesToEvenAndNormalisesTinyVectorsToZero) {
    // Ties go to the even neighbour: 2.5 drops to 2 while 3.5 rises to 4.
    EXPECT_EQ(Mathf::Round(2.5f), 2.0f);
    EXPECT_EQ(Mathf::Round(3.5f), 4.0f);
    EXPECT_EQ(Mathf::Round(-2.5f), -2.0f);
    // 1e20 does not fit an int, so the result is held at the largest one.
    EXPECT_EQ(Mathf::RoundToInt(1e20f), 2147483647);
    EXPECT_EQ(Vector3(0.000001f, 0, 0).normalized(), Vector3::zero());
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_TRUE(Mathf::Approximately(0.1f + 0.2f, 0.3f));
}

TEST(BoundsTest, EncapsulateContainsAndIntersects) {
    // The second argument is the full size, not the half extent: size 2 around the origin spans -1
    // to 1 on each axis.
    Bounds b({0, 0, 0}, {2, 2, 2});
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_TRUE(Near(b.min(), {-1, -1, -1}));
    EXPECT_TRUE(Near(b.max(), {3, 1, 1}));
    EXPECT_TRUE(b.Contains({2.5f, 0, 0}));
    EXPECT_FALSE(b.Contains({3.5f, 0, 0}));
    // After growing, x ends at 3. This box spans 2.5 to 4.5 and overlaps; the next spans 4 to 6
    // and misses.
    EXPECT_TRUE(b.Intersects(Bounds({3.5f, 0, 0}, {2, 2, 2})));
    EXPECT_FALSE(b.Intersects(Bounds({5, 0, 0}, {2, 2, 2})));
}

TEST(TransformHierarchyTest, SiblingOrderAndRefusedCycles) {
    Engine engine{ClockMode::Manual};
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* a = SceneObject::Create("A", root->transform());
    SceneObject* b = SceneObject::Create("B", root->transform());
    // B was created second and so starts at index 1; moving it to 0 pushes A back.
    b->transform()->SetSiblingIndex(0);
    EXPECT_EQ(root->GetChild(0), b);
    b->transform()->SetAsLastSibling();
    EXPECT_EQ(root->GetChild(1), b);
    LogCapture log;
    // A is already a child of Root, so this would close a loop. The call leaves Root without a
    // parent and logs one error, which the capture opened just before picks up.
    root->transform()->SetParent(a->transform());
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 1);
}

TEST(TransformVersionTest, EveryPoseOrParentChangeGivesANewerVersionUpTheChain) {
    Engine engine{ClockMode::Manual};
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* child = SceneObject::Create("Child", root->transform());
    SceneObject* other = SceneObject::Create("Other");
    Transform* t = child->transform();
    uint64_t seen = t->worldVersion();
    // Reading changes nothing.
    (void)t->position();
    (void)t->lossyScale();
    EXPECT_EQ(t->worldVersion(), seen);
    // Each call also moves the baseline forward, so it must run exactly once after each step; a
    // second call without a change would return false.
    auto changed = [&] {
        const uint64_t now = t->worldVersion();
        const bool newer = now > seen;
        seen = now;
        return newer;
    };
    t->SetLocalPosition(Vector3(1, 0, 0));
    EXPECT_TRUE(changed());
    t->SetRotation(Quaternion::Euler(Vector3(0, 90, 0)));
    EXPECT_TRUE(changed());
    t->SetLocalScale(Vector3(2, 2, 2));
    EXPECT_TRUE(changed());
    // A parent's move changes the child's world version, not its own.
    const uint64_t own = t->version();
    root->transform()->SetPosition(Vector3(0, 5, 0));
    EXPECT_TRUE(changed());
    EXPECT_EQ(t->version(), own);
    // Reparenting, with or without keeping the world pose, is a change.
    t->SetParent(other->transform(), true);
    EXPECT_TRUE(changed());
    t->SetParent(nullptr, false);
    EXPECT_TRUE(changed());
    // The old parent's moves no longer reach it.
    root->transform()->SetPosition(Vector3(0, 9, 0));
    EXPECT_FALSE(changed());
}

}  // namespace
}  // namespace engine
