// CopyCameraFOV follows the other camera's field of view every frame; OrthographicCameraWidth
// keeps the visible width: a wider screen shrinks the orthographic size in proportion.

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "game/play/CameraComponents.h"
#include "tests/support/EngineFixture.h"

namespace {

// Each test builds its cameras by hand, sets the component's inputs and runs one frame per change,
// because the result is expected after the frame and not at the assignment.
class CameraComponentsTest : public engine::testing::EngineFixture {
protected:
    ~CameraComponentsTest() override { DestroyAllObjects(); }
};

TEST_F(CameraComponentsTest, TheCopyFollowsTheOtherCamerasFieldOfView) {
    auto* main = engine::SceneObject::Create("Main")->AddComponent<engine::Camera>();
    engine::SceneObject* overlayObject = engine::SceneObject::Create("Overlay");
    auto* overlay = overlayObject->AddComponent<engine::Camera>();
    auto* copy = overlayObject->AddComponent<CopyCameraFOV>();
    copy->camera = overlay;
    copy->cameraToCopy = main;
    main->fieldOfView = 72.0f;
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(overlay->fieldOfView, 72.0f);
    // A second value shows that the copy is repeated, not taken once at the start.
    main->fieldOfView = 40.0f;
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(overlay->fieldOfView, 40.0f);
}

TEST_F(CameraComponentsTest, AWiderScreenShrinksTheOrthographicSizeInProportion) {
    engine::SceneObject* object = engine::SceneObject::Create("Map Camera");
    auto* camera = object->AddComponent<engine::Camera>();
    camera->orthographic = true;
    auto* width = object->AddComponent<OrthographicCameraWidth>();
    width->aspect = 0.5f;
    struct Case {
        float screenAspect, size;
    };
    // One camera goes through all three cases, so the size must come from a fixed reference and
    // not from the last frame's size. The product to keep is 20 * 0.5 = 10, which gives 10 / 2.0 =
    // 5 in the last case; scaling the previous size of 10 by 0.5 / 2.0 would give 2.5.
    for (const Case c : {Case{0.5f, 20.0f}, Case{1.0f, 10.0f}, Case{2.0f, 5.0f}}) {
        camera->SetAspect(c.screenAspect);
        engine.RunFrames(1);
        EXPECT_FLOAT_EQ(camera->orthographicSize, c.size) << c.screenAspect;
        EXPECT_FLOAT_EQ(camera->orthographicSize * c.screenAspect, 10.0f) << "the same visible width";
    }
    EXPECT_EQ(width->cam.Get(), camera) << "it took its own camera";
}

}  // namespace
