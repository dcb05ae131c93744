// SimpleCameraFollow: the offset in global and local spaces, the pull-back as the hole grows
// (a preset's offset lasting only until the next size change), the smoothed follow, and shake
// priorities.

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "game/play/SimpleCameraFollow.h"
#include "tests/support/EngineFixture.h"

namespace {

// Sets a camera to follow a bare transform that stands for the hole, then checks where the camera
// goes and how hard it shakes. The constructor runs one frame, so each test starts with the
// follower initialised and its offset already adjusted to the hole's size. Tests move or scale the
// hole, call the follower directly and run frames where smoothing or a shake needs time.
class SimpleCameraFollowTest : public engine::testing::EngineFixture {
protected:
    SimpleCameraFollowTest() {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        hole = engine::SceneObject::Create("Hole")->transform();
        engine::SceneObject* cameraObject = engine::SceneObject::Create("Camera");
        cameraObject->AddComponent<engine::Camera>();
        // Kept inactive until target, offset and presets are filled in, so that the follower's
        // start-up sees them all.
        cameraObject->SetActive(false);
        follow = cameraObject->AddComponent<SimpleCameraFollow>();
        follow->target = hole;
        follow->offset = {0, 5, -3};
        SimpleCameraFollow::CameraSettings preset;
        preset.id = "shop";
        preset.offset = {0, 1, -1};
        follow->cameraPresets.push_back(preset);
        cameraObject->SetActive(true);
        engine.RunFrames(1);
    }

    engine::Transform* hole = nullptr;
    SimpleCameraFollow* follow = nullptr;
};

TEST_F(SimpleCameraFollowTest, OffsetsInGlobalAndLocalSpace) {
    hole->SetPosition({1, 0, 2});
    hole->SetEulerAngles({0, 90, 0});
    SimpleCameraFollow::VectorSpace global;
    // Global space ignores the hole's turn of 90 degrees: (1, 0, 2) + (1, 2, 3) = (2, 2, 5).
    EXPECT_EQ(global.GetOffset(hole, {1, 2, 3}), engine::Vector3(2, 2, 5));
    SimpleCameraFollow::VectorSpace local{SimpleCameraFollow::Space::Local, SimpleCameraFollow::Space::Global};
    // In local space the offset turns with the hole: (0, 0, 1) turned 90 degrees about y is (1, 0,
    // 0), and added to (1, 0, 2) gives x 2 and z 2.
    const engine::Vector3 p = local.GetOffset(hole, {0, 0, 1});
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 2.0f, 1e-5f);
}

TEST_F(SimpleCameraFollowTest, TheCameraPullsBackAsTheHoleGrowsAndPresetsLastUntilTheNextGrowth) {
    // At start: twice the configured offset, until the hole is 1.25 times its starting size.
    EXPECT_EQ(follow->offset, engine::Vector3(0, 10, -6));
    EXPECT_EQ(follow->transform()->position(), engine::Vector3(0, 10, -6));
    // 2.5 is twice the 1.25 at which the pull-back begins, so the offset doubles from (0, 10, -6)
    // to (0, 20, -12).
    hole->SetLocalScale(engine::Vector3::one() * 2.5f);
    follow->OnHoleSizeUp();
    EXPECT_EQ(follow->offset, engine::Vector3(0, 20, -12));
    follow->ApplyPreset("shop");
    EXPECT_EQ(follow->offset, engine::Vector3(0, 1, -1));
    EXPECT_EQ(follow->lastAppliedPreset, "shop");
    // The hole has not changed size since, yet the offset returns to the same value: it is worked
    // out from the configured offset, not from the preset in force.
    follow->OnHoleSizeUp();
    EXPECT_EQ(follow->offset, engine::Vector3(0, 20, -12));
}

TEST_F(SimpleCameraFollowTest, TheCameraSettlesOnItsPoseBehindAMovingHole) {
    follow->speed = 0.2f;
    hole->SetPosition({4, 0, 4});
    engine.RunFrames(1);
    // One frame must not be enough to arrive, which shows that the follow is smoothed.
    EXPECT_NE(follow->transform()->position(), engine::Vector3(4, 10, -2));
    // Long enough to settle on the hole's position plus the starting offset: (4, 0, 4) + (0, 10,
    // -6) = (4, 10, -2).
    engine.RunFrames(600);
    const engine::Vector3 p = follow->transform()->position();
    EXPECT_NEAR(p.x, 4.0f, 1e-3f);
    EXPECT_NEAR(p.y, 10.0f, 1e-3f);
    EXPECT_NEAR(p.z, -2.0f, 1e-3f);
}

TEST_F(SimpleCameraFollowTest, AWeakerShakeDoesNotInterruptAStrongerOne) {
    follow->Shake(SimpleCameraFollow::PresetShake::LARGE);
    EXPECT_FLOAT_EQ(follow->shakeAmplitude, 0.3f);
    follow->Shake(SimpleCameraFollow::PresetShake::SMALL);
    EXPECT_FLOAT_EQ(follow->shakeAmplitude, 0.3f);
    follow->Shake(SimpleCameraFollow::PresetShake::NUKE);
    EXPECT_FLOAT_EQ(follow->shakeAmplitude, 0.45f);
    // Once the strong shake has run out, its amplitude no longer blocks a weaker one, so the SMALL
    // below is accepted.
    engine.RunFrames(120);
    EXPECT_FLOAT_EQ(follow->shakeTimeRemaining, 0.0f);
    follow->Shake(SimpleCameraFollow::PresetShake::SMALL);
    EXPECT_FLOAT_EQ(follow->shakeAmplitude, 0.03f);
}

}  // namespace
