#pragma once
// Two helpers of cameras: CopyCameraFOV keeps one camera's field of view equal to another's
// every frame; OrthographicCameraWidth sets its orthographic camera's size from the screen's
// shape so that the visible width stays the same on every screen.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

class CopyCameraFOV : public engine::Component {
public:
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Camera> cameraToCopy;

    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};

class OrthographicCameraWidth : public engine::Component {
public:
    float aspect = 1.0f;
    engine::Ref<engine::Camera> cam;

    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};
