#pragma once
// SimpleCameraFollow: the game camera. It follows a target (the hole) with a smoothed offset
// and look point, takes named presets ("default" in play, "shop" in the skin shop), pulls back
// as the hole grows, and can shake. It eases the camera's field of view towards the target
// field of view (which big levels raise as the hole grows).
//
// Sections:
//   1. Spaces, settings and shakes
//   2. Fields
//   3. Operations
//
// Main thread only; the per-frame path allocates nothing.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "framework/runtime/SafeInstancedComponent.h"

class SimpleCameraFollow : public Tavik::Core::SafeInstancedComponent<SimpleCameraFollow> {
public:
    // ---- 1. Spaces, settings and shakes -------------------------------------------------

    enum class Space : std::int32_t { Global = 0, Local = 1 };

    struct VectorSpace {
        Space xzAxis = Space::Global;
        Space yAxis = Space::Global;
        // The point `offset` away from `t` in these spaces; the target is never moved.
        engine::Vector3 GetOffset(const engine::Transform* t, engine::Vector3 offset) const;
        void Fields(engine::FieldVisitor& v) {
            v("xzAxis", xzAxis);
            v("yAxis", yAxis);
        }
    };

    struct CameraSettings {
        std::string id;
        engine::Vector3 offset;
        VectorSpace offsetSpace;
        engine::Vector3 lookOffset;
        VectorSpace lookOffsetSpace;
        float fieldOfView = 60.0f;
        float fieldOfViewChangeSpeed = 5.0f;
        bool useFixedUpdate = false;
        float speed = 5.0f;
        float lookSpeed = 5.0f;
        bool freezePosition = false;
        bool freezeRotation = false;
        void Fields(engine::FieldVisitor& v);
    };

    enum class PresetShake : std::int32_t { SMALL = 0, MEDIUM = 1, LARGE = 2, NUKE = 3 };

    // ---- 2. Fields ----------------------------------------------------------------------

    engine::Ref<engine::Transform> target;
    engine::Vector3 offset{2.461f, 2.661f, 0.0f};
    VectorSpace offsetSpace;
    engine::Vector3 lookOffset;
    VectorSpace lookOffsetSpace;
    float fieldOfView = 60.0f;
    float fieldOfViewChangeSpeed = 5.0f;
    bool useFixedUpdate = false;
    float speed = 5.0f;
    float lookSpeed = 5.0f;
    bool freezePosition = false;
    bool freezeRotation = false;
    bool useRaycast = false;
    std::int32_t raycastLayer = 0;
    float raycastRadius = 0.5f;
    std::vector<CameraSettings> cameraPresets;
    engine::Vector3 position;
    engine::Quaternion rotation = engine::Quaternion::identity();
    engine::Vector3 velocity;
    engine::Ref<engine::Camera> _camera;
    float targetFieldOfView = 60.0f;
    float initialDistance = 2.0f;
    engine::Vector3 startingDist;
    float initMagnitude = 1.0f;
    float slowDown = 0.8f;
    float shakeTime = 0.0f;
    float shakeTimeRemaining = 0.0f;
    float shakeAmplitude = 0.0f;
    float shakeFrequency = 0.0f;
    float shakePriority = 0.0f;
    std::string lastAppliedPreset;

    // ---- 3. Operations ------------------------------------------------------------------

    engine::Camera* camera();
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

    engine::Vector3 CalculateCameraPosition() const;
    void RefreshInstant(engine::Transform* follow);
    void Refresh(engine::Transform* follow);
    void OnHoleSizeUp();
    void SetTargetFieldOfView(float targetFov);
    void SetTargetFieldOfView(float targetFov, float changeSpeed);
    void Shake(float time, float frequency, float amplitude, float priority);
    void Shake(PresetShake type);
    void AddPreset();
    void ApplyPreset(const std::string& id);

    void Fields(engine::FieldVisitor& v) override;

private:
    void Place(engine::Vector3 shake);
    void EaseFieldOfView(float dt);
};

std::span<const engine::EnumEntry> EnumNamesOf(SimpleCameraFollow::Space);
std::span<const engine::EnumEntry> EnumNamesOf(SimpleCameraFollow::PresetShake);
