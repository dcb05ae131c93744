// IdleCamera in a test scene: a ground on layer 8, a 10 x 10 box of limits on the x and z axes,
// and an orthographic camera 20 above the ground looking down (screen right is +x, screen up
// is +z). Drags, coasting, long frames, two-finger pinches and the automatic moves.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/ScriptedInputSource.h"
#include "engine/loop/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/camera/IdleCamera.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

constexpr int kGround = 8;
constexpr float kHalfBox = 5.0f;
constexpr float kSlack = 1e-3f;

class IdleCameraTest : public engine::testing::EngineFixture {
protected:
    IdleCameraTest() {
        engine.SetInputSource(&input);
        engine::SceneObject* ground = engine::SceneObject::Create("Ground");
        ground->SetLayer(kGround);
        auto* floor = ground->AddComponent<engine::BoxCollider>();
        floor->SetSize({400, 1, 400});
        floor->SetCenter({0, -0.5f, 0});

        engine::SceneObject* box = engine::SceneObject::Create("Limits");
        box->SetLayer(9);
        auto* limits = box->AddComponent<engine::BoxCollider>();
        limits->SetIsTrigger(true);
        limits->SetSize({2 * kHalfBox, 100, 2 * kHalfBox});

        engine::SceneObject* o = engine::SceneObject::Create("Camera");
        o->SetActive(false);
        o->transform()->SetPositionAndRotation({0, 20, 0}, Quaternion::Euler(90, 0, 0));
        camera = o->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 15.0f;
        idle = o->AddComponent<IdleCamera>();
        idle->layer = kGround;
        idle->limits = limits;
        idle->movementMask = {1, 0, 1};
        o->SetActive(true);
        engine.RunFrames(1);
    }

    Vector3 at() const { return idle->transform()->position(); }
    bool InsideBox() const { return std::fabs(at().x) <= kHalfBox + kSlack && std::fabs(at().z) <= kHalfBox + kSlack; }
    // Plays the script out, checking the box after every frame.
    void RunChecked(float dt, int extraFrames = 0) {
        while (!input.IsIdle() || extraFrames-- > 0) {
            engine.Step(dt);
            ASSERT_TRUE(InsideBox()) << "at " << at().x << ", " << at().z << " in frame " << engine::Time::frameCount();
        }
    }

    engine::ScriptedInputSource input;
    engine::Camera* camera = nullptr;
    IdleCamera* idle = nullptr;
};

TEST_F(IdleCameraTest, ADragPansTheViewWithTheGround) {
    // Eight hundred pixels left is about twelve units: the view goes right, as far as the box.
    input.Drag({{900, 960}, {500, 960}}, 10).Hold(30);
    RunChecked(1.0f / 60.0f);
    EXPECT_NEAR(at().x, kHalfBox, kSlack);
    EXPECT_NEAR(at().z, 0.0f, kSlack);
    EXPECT_EQ(at().y, 20.0f);  // an axis the mask leaves free is never panned
}

TEST_F(IdleCameraTest, TheViewStaysInTheBoxWhileDraggingCoastingAndOnLongFrames) {
    // A fast fling towards the far corner, released mid-way: the coast carries it on.
    input.Drag({{900, 1700}, {100, 200}}, 6).Release();
    RunChecked(1.0f / 60.0f, 120);
    EXPECT_NEAR(at().x, kHalfBox, kSlack);
    EXPECT_NEAR(at().z, kHalfBox, kSlack);

    input.Drag({{100, 200}, {1000, 1800}}, 3).Release();
    RunChecked(0.3f, 10);
    EXPECT_NEAR(at().x, -kHalfBox, kSlack);
    EXPECT_NEAR(at().z, -kHalfBox, kSlack);
}

TEST_F(IdleCameraTest, ALongFrameStopsTheCoastInsteadOfReversingIt) {
    idle->extraMotion = {0.1f, 0, 0};
    engine.Step(0.3f);
    // 0.1 x 0.3 s x 24 = 0.72 units; a braking factor of 1 - 0.3 x 5 would turn the motion round.
    EXPECT_NEAR(at().x, 0.72f, 1e-4f);
    EXPECT_EQ(idle->extraMotion, Vector3::zero());
    engine.Step(0.3f);
    EXPECT_NEAR(at().x, 0.72f, 1e-4f);
}

TEST_F(IdleCameraTest, FingersMovingApartZoomOutUpToTheMaximumAndTogetherZoomIn) {
    idle->allowPinchZoom = true;
    idle->zoomSensitivity = 10.0f;
    input.Pinch({440, 960}, {40, 960}, {640, 960}, {1040, 960}, 20);
    float last = camera->orthographicSize;
    while (!input.IsIdle()) {
        engine.Step(1.0f / 60.0f);
        EXPECT_GE(camera->orthographicSize, last);
        last = camera->orthographicSize;
    }
    EXPECT_FLOAT_EQ(camera->orthographicSize, 18.0f);
    // The pinch never started a drag.
    EXPECT_EQ(at(), Vector3(0, 20, 0));

    // Lifting both fingers ends the pinch; the next one starts from its own first distance.
    input.Release().ReleaseSecond().Hold(1).Pinch({40, 960}, {440, 960}, {1040, 960}, {640, 960}, 20);
    RunChecked(1.0f / 60.0f);
    // The fingers close by 800 of the screen's 1080 pixels.
    EXPECT_NEAR(camera->orthographicSize, 18.0f - 10.0f * 800.0f / 1080.0f, 1e-3f);
    input.Release().ReleaseSecond().Hold(1).Pinch({40, 960}, {440, 960}, {1040, 960}, {640, 960}, 20);
    RunChecked(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.0f);
}

TEST_F(IdleCameraTest, AMoveRefusesAnotherUnlessOverriddenAndIgnoresTheBoxUntilItEnds) {
    // Tilted: the screen's centre looks at a point ahead of the camera.
    idle->transform()->SetRotation(Quaternion::Euler(60, 0, 0));
    engine::Physics::SyncTransforms();
    idle->MoveToAndZoom({20, 0, 20});
    ASSERT_TRUE(idle->autoMoving);
    EXPECT_TRUE(idle->autoMovingZoom);
    const Vector3 first = idle->moveTarget;
    EXPECT_NEAR(first.x, 20.0f, 1e-3f);
    EXPECT_NEAR(first.z, 20.0f - 20.0f / std::sqrt(3.0f), 1e-2f);
    EXPECT_EQ(first.y, 20.0f);
    engine.RunFrames(10);
    EXPECT_LT(camera->orthographicSize, 15.0f);
    const float zoomed = camera->orthographicSize;

    idle->MoveToAndZoom({-20, 0, -20});
    idle->MoveTo({-20, 0, -20}, false);
    EXPECT_EQ(idle->moveTarget, first);

    idle->MoveTo({-20, 0, 20}, true);
    EXPECT_FALSE(idle->autoMovingZoom);
    EXPECT_NEAR(idle->moveTarget.x, -20.0f, 1e-2f);

    bool leftTheBox = false;
    for (int i = 0; i < 600 && idle->autoMoving; ++i) {
        engine.Step(1.0f / 60.0f);
        leftTheBox = leftTheBox || !InsideBox();
    }
    ASSERT_FALSE(idle->autoMoving);
    EXPECT_TRUE(leftTheBox);
    EXPECT_LT(Vector3::Distance(at(), idle->moveTarget), 1.0f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, zoomed);  // the override dropped the zoom
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(InsideBox());
}

}  // namespace
