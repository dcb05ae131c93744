// CameraManager in a test scene: a main camera and three placements. The snap, the blend that
// suspends the per-step copy, an unknown placement, and a blend replaced by the next one.

#include <gtest/gtest.h>

#include <string>

#include "engine/log/Debug.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/camera/CameraManager.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class CameraManagerTest : public engine::testing::LoggedEngineFixture {
protected:
    engine::Camera* MakeCamera(const std::string& name, Vector3 at, Vector3 euler) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->transform()->SetPositionAndRotation(at, Quaternion::Euler(euler));
        return o->AddComponent<engine::Camera>();
    }

    // Placements "a", "b" and "c"; the manager is made inactive so that its creation sees them.
    void Build(bool withPlacements = true) {
        main = MakeCamera("Main", {0, 0, 0}, {0, 0, 0});
        engine::SceneObject* o = engine::SceneObject::Create("Cameras");
        o->SetActive(false);
        manager = o->AddComponent<CameraManager>();
        manager->mainCamera = main;
        if (withPlacements) {
            a = MakeCamera("A", {1, 2, 3}, {10, 0, 0});
            b = MakeCamera("B", {10, 0, 0}, {0, 90, 0});
            c = MakeCamera("C", {0, 0, 20}, {0, -90, 0});
            manager->cameras = {{"a", a}, {"b", b}, {"c", c}};
        }
        o->SetActive(true);
        engine.RunFrames(2);  // a frame with a physics step
    }

    Vector3 mainAt() const { return main->transform()->position(); }

    engine::Camera* main = nullptr;
    engine::Camera *a = nullptr, *b = nullptr, *c = nullptr;
    CameraManager* manager = nullptr;
};

TEST_F(CameraManagerTest, CreationTakesTheFirstPlacementAndSwitchesThePlacementCamerasOff) {
    Build();
    EXPECT_EQ(CameraManager::instance.Get(), manager);
    EXPECT_FALSE(a->enabled());
    EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(main->enabled());
    ExpectNear(mainAt(), {1, 2, 3});  // the per-step copy of "a"
}

TEST_F(CameraManagerTest, ATimeZeroSwitchSnapsAndCallsBackInTheCall) {
    Build();
    int calls = 0;
    manager->SetActiveCamera("b", 0.0f, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    ExpectNear(mainAt(), {10, 0, 0});
    EXPECT_LT(Quaternion::Angle(main->transform()->rotation(), b->transform()->rotation()), 0.01f);
}

TEST_F(CameraManagerTest, ABlendSuspendsThePerStepCopyUntilItEnds) {
    Build();
    int calls = 0;
    manager->SetActiveCamera("b", 1.0f, [&] { ++calls; });
    engine.RunFrames(30);
    EXPECT_TRUE(manager->transitioning);
    EXPECT_EQ(calls, 0);
    // Half way on the smooth curve, not copied from the placement.
    ExpectNear(mainAt(), {5.5f, 1.0f, 1.5f}, 0.05f);

    engine.RunFrames(35);
    EXPECT_FALSE(manager->transitioning);
    EXPECT_EQ(calls, 1);
    ExpectNear(mainAt(), {10, 0, 0});
    // The copy is back: the view follows the placement as it moves.
    b->transform()->SetPosition({10, 5, 0});
    engine.RunFrames(2);
    ExpectNear(mainAt(), {10, 5, 0});
}

TEST_F(CameraManagerTest, AnUnknownPlacementKeepsTheViewWarnsAndStillCallsBack) {
    Build();
    int calls = 0;
    manager->SetActiveCamera("nowhere", 0.0f, [&] { ++calls; });
    manager->SetActiveCamera("nowhere", 1.0f, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "nowhere"), 2);
    EXPECT_EQ(manager->activeConfig, 0);
    EXPECT_FALSE(manager->transitioning);
    engine.RunFrames(2);
    ExpectNear(mainAt(), {1, 2, 3});
}

TEST_F(CameraManagerTest, WithoutPlacementsTheStepCopiesNothing) {
    Build(false);
    main->transform()->SetPosition({4, 4, 4});
    int calls = 0;
    manager->SetActiveCamera("a", 0.0f, [&] { ++calls; });
    engine.RunFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->activeConfig, -1);
    ExpectNear(mainAt(), {4, 4, 4});
}

TEST_F(CameraManagerTest, ASecondBlendReplacesTheFirstFromWhereTheViewStands) {
    Build();
    int first = 0, second = 0;
    manager->SetActiveCamera("b", 1.0f, [&] { ++first; });
    engine.RunFrames(30);
    const Vector3 midway = mainAt();
    manager->SetActiveCamera("c", 1.0f, [&] { ++second; });
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(manager->transitioning);
    ExpectNear(mainAt(), midway);

    // Past the first blend's end: it neither writes the pose nor ends the second.
    engine.RunFrames(35);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(manager->transitioning);
    // Only the second blend writes: its smooth curve from the midway pose, 35 frames in.
    const float t = 35.0f / 60.0f;
    ExpectNear(mainAt(), midway + (Vector3(0, 0, 20) - midway) * (t * t * (3 - 2 * t)), 0.05f);

    engine.RunFrames(30);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(manager->transitioning);
    ExpectNear(mainAt(), {0, 0, 20});
}

}  // namespace
