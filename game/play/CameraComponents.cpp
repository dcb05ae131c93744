/*
 * Both components redo their work each frame, so a change of the source camera or of the screen
 * shape is followed without an event.
 */
#include "game/play/CameraComponents.h"

ENGINE_REGISTER(CopyCameraFOV, engine::Component);
ENGINE_REGISTER(OrthographicCameraWidth, engine::Component);

void CopyCameraFOV::OnFrame() {
    if (camera && cameraToCopy) camera->fieldOfView = cameraToCopy->fieldOfView;
}

void CopyCameraFOV::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("camera", camera);
    v("cameraToCopy", cameraToCopy);
}

void OrthographicCameraWidth::OnFrame() {
    if (!cam) cam = GetComponent<engine::Camera>();
    engine::Camera* c = cam.Get();
    if (!c) return;
    const float screenAspect = c->aspect();
    // With aspect 1, a screen aspect of 0.5 gives 40 and one of 2 gives 10: their product stays
    // 20.
    if (screenAspect > 0.0f) c->orthographicSize = aspect / screenAspect * 20.0f;
}

void OrthographicCameraWidth::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("aspect", aspect);
    v("cam", cam);
}
