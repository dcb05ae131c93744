#pragma once
// SimpleCameraFollow: the game camera. It keeps a named preset's offset from its target (the
// hole) and looks at the target, jumping there at a reset and following it after every
// frame. Presets: "default" (the round) and "shop".
//
// Main thread only.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "framework/runtime/SafeInstancedComponent.h"

class SimpleCameraFollow : public Tavik::Core::SafeInstancedComponent<SimpleCameraFollow> {
public:
    struct CameraSettings {
        std::string id;
        engine::Vector3 offset;
        engine::Vector3 lookOffset;
        float fieldOfView = 60.0f;
        void Fields(engine::FieldVisitor& v) {
            v("id", id);
            v("offset", offset);
            v("lookOffset", lookOffset);
            v("fieldOfView", fieldOfView);
        }
    };

    engine::Ref<engine::Transform> target;
    engine::Vector3 offset{0.0f, 12.0f, -8.0f};
    engine::Vector3 lookOffset;
    float fieldOfView = 60.0f;
    std::vector<CameraSettings> presets;
    std::string lastAppliedPreset;
    engine::Ref<engine::Camera> camera;

    void OnCreate() override;
    void OnLateFrame() override;

    void ApplyPreset(const std::string& id);
    // Puts the camera at its pose around `target` at once.
    void RefreshInstant(engine::Transform* follow);

    void Fields(engine::FieldVisitor& v) override;
};
