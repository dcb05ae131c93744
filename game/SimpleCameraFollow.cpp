/*
 * Places the camera at the target plus an offset and turns it towards the target plus a look
 * offset. ApplyPreset only copies values into the current settings; the pose and field of view
 * follow at the next RefreshInstant.
 */
#include "game/SimpleCameraFollow.h"

#include <cmath>

#include "engine/math/Quaternion.h"
#include "engine/scene/SceneObject.h"

ENGINE_REGISTER(SimpleCameraFollow, engine::Component);

void SimpleCameraFollow::OnCreate() {
    SafeInstancedComponent::OnCreate();
    if (!camera) camera = sceneObject()->GetComponentInChildren<engine::Camera>(true);
}

void SimpleCameraFollow::ApplyPreset(const std::string& id) {
    for (const CameraSettings& preset : presets) {
        // The first preset with the id wins. An unknown id changes nothing, not even
        // lastAppliedPreset.
        if (preset.id != id) continue;
        lastAppliedPreset = id;
        offset = preset.offset;
        lookOffset = preset.lookOffset;
        fieldOfView = preset.fieldOfView;
        return;
    }
}

void SimpleCameraFollow::RefreshInstant(engine::Transform* follow) {
    // A NaN or infinite offset would spread into the position and rotation, so the last pose is
    // kept instead.
    if (!follow || !std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) return;
    const engine::Vector3 position = follow->position() + offset;
    const engine::Vector3 look = follow->position() + lookOffset;
    // With offset (0, 12, -8) and a zero look offset, a target at (5, 0, 2) puts the camera at (5,
    // 12, -6), looking along (0, -12, 8).
    transform()->SetPositionAndRotation(position, engine::Quaternion::LookRotation(look - position));
    if (camera) camera->fieldOfView = fieldOfView;
}

void SimpleCameraFollow::OnLateFrame() { RefreshInstant(target.Get()); }

void SimpleCameraFollow::Fields(engine::FieldVisitor& v) {
    SafeInstancedComponent::Fields(v);
    v("target", target);
    v("offset", offset);
    v("lookOffset", lookOffset);
    v("fieldOfView", fieldOfView);
    v("presets", presets);
    v("lastAppliedPreset", lastAppliedPreset);
    v("camera", camera);
}
