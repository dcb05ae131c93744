/*
 * Computes a smoothed camera pose from a target and writes it to the transform, either per frame
 * or per physics step depending on useFixedUpdate. The unshaken pose lives in position, rotation
 * and velocity; Refresh advances it, RefreshInstant snaps it, and Place adds the shake on top.
 * Growth of the target rescales offset from the starting offset saved in OnStart, and the next
 * Refresh glides to the result. The field of view runs separately: setters change
 * targetFieldOfView, and OnFrame eases the shown value towards it.
 */
#include "game/play/SimpleCameraFollow.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameManager.h"
#include "game/content/Level.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIHoleSizeProgress.h"

ENGINE_REGISTER(SimpleCameraFollow, engine::Component);

// The numbers must match the enum's values. The table is static because the returned span only
// points at it.
std::span<const engine::EnumEntry> EnumNamesOf(SimpleCameraFollow::Space) {
    static constexpr engine::EnumEntry names[] = {{"Global", 0}, {"Local", 1}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(SimpleCameraFollow::PresetShake) {
    static constexpr engine::EnumEntry names[] = {{"SMALL", 0}, {"MEDIUM", 1}, {"LARGE", 2}, {"NUKE", 3}};
    return names;
}

namespace {

// False when a component is NaN or infinite; RefreshInstant uses it to refuse such offsets before
// they reach the stored pose.
bool Finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Critically damped smoothing towards `to` over about `smoothTime` seconds, with no speed
// limit; `velocity` carries the state from call to call.
engine::Vector3 SmoothDamp(engine::Vector3 from, engine::Vector3 to, engine::Vector3& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when a smoothing time of zero or less is passed.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const engine::Vector3 change = from - to;
    const engine::Vector3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * decay;
    return to + (change + temp) * decay;
}

}  // namespace

void SimpleCameraFollow::CameraSettings::Fields(engine::FieldVisitor& v) {
    v("id", id);
    v("offset", offset);
    v("offsetSpace", offsetSpace);
    v("lookOffset", lookOffset);
    v("lookOffsetSpace", lookOffsetSpace);
    v("fieldOfView", fieldOfView);
    v("fieldOfViewChangeSpeed", fieldOfViewChangeSpeed);
    v("useFixedUpdate", useFixedUpdate);
    v("speed", speed);
    v("lookSpeed", lookSpeed);
    v("freezePosition", freezePosition);
    v("freezeRotation", freezeRotation);
}

// The horizontal part is applied first and the vertical part second, each along world axes or the
// target's own axes. With both Global, an offset of (2, 3, 0) from a target at (10, 0, 5) gives
// (12, 3, 5), however the target is turned.
engine::Vector3 SimpleCameraFollow::VectorSpace::GetOffset(const engine::Transform* t, engine::Vector3 o) const {
    const engine::Vector3 p = t->position();
    engine::Vector3 point = xzAxis == Space::Global ? engine::Vector3(p.x + o.x, p.y, p.z + o.z)
                                                    : p + t->right() * o.x + t->forward() * o.z;
    point = yAxis == Space::Global ? point + engine::Vector3(0, o.y, 0) : point + t->up() * o.y;
    return point;
}

// Falls back to a search of the children when OnCreate found no camera on the object itself. A hit
// is kept in _camera; a miss is searched for again on the next call.
engine::Camera* SimpleCameraFollow::camera() {
    if (!_camera) _camera = sceneObject()->GetComponentInChildren<engine::Camera>(true);
    return _camera.Get();
}

void SimpleCameraFollow::OnCreate() {
    SafeInstancedComponent::OnCreate();
    _camera = sceneObject()->GetComponent<engine::Camera>();
}

void SimpleCameraFollow::OnStart() {
    // Must be saved before OnHoleSizeUp below overwrites offset, since every later pull-back is
    // scaled from this value.
    startingDist = offset;
    initMagnitude = target ? target->localScale().magnitude() : 1.0f;
    // Written as a negated comparison so that NaN is replaced as well as zero; OnHoleSizeUp
    // divides by this value.
    if (!(initMagnitude > 0.0f)) initMagnitude = 1.0f;
    OnHoleSizeUp();
    RefreshInstant(target.Get());
    PlayerCharacter::onHoleSizeUp.Add(this, [this] { OnHoleSizeUp(); });
}

void SimpleCameraFollow::OnFrame() {
    if (engine::Input::GetKeyDown(engine::KeyCode::T)) OnHoleSizeUp();
    if (target && !useFixedUpdate) Refresh(target.Get());
    EaseFieldOfView(engine::Time::unscaledDeltaTime());
}

void SimpleCameraFollow::OnPhysicsStep() {
    // No target check is needed here, because Refresh returns at once on null.
    if (useFixedUpdate) Refresh(target.Get());
}

engine::Vector3 SimpleCameraFollow::CalculateCameraPosition() const {
    const engine::Transform* t = target.Get();
    // Without a target the camera's goal is where it already stands.
    if (!t) return position;
    const engine::Vector3 p = offsetSpace.GetOffset(t, offset);
    if (useRaycast) {
        // The clamp keeps the shift within the 32 bits of the mask.
        const int mask = 1 << std::clamp(raycastLayer, 0, 31);
        if (engine::Physics::CheckSphere(p, raycastRadius, mask)) {
            engine::RaycastHit hit;
            // Runs only when the wanted point overlaps something on the layer. With a radius of
            // 0.5 the sphere starts 1 above the point and sweeps 2 down, so it can find a surface
            // up to about 1 either side; the camera then rests one radius above the hit.
            if (engine::Physics::SphereCast(p + engine::Vector3::up() * 2.0f * raycastRadius, raycastRadius,
                                            engine::Vector3::down(), hit, 4.0f * raycastRadius, mask))
                return hit.point + engine::Vector3::up() * raycastRadius;
        }
    }
    return p;
}

// The shake goes into the transform only. Adding it to position would feed it back into the
// smoothing and make the camera drift.
void SimpleCameraFollow::Place(engine::Vector3 shake) { transform()->SetPositionAndRotation(position + shake, rotation); }

void SimpleCameraFollow::RefreshInstant(engine::Transform* follow) {
    if (!Finite(offset) || !Finite(lookOffset) || !follow || !target) return;
    position = CalculateCameraPosition();
    const engine::Vector3 look = lookOffsetSpace.GetOffset(follow, lookOffset);
    rotation = engine::Quaternion::LookRotation(look - position, engine::Vector3::up());
    // Clears the speed left from earlier smoothing, which would otherwise carry the camera past
    // the pose just set.
    velocity = engine::Vector3::zero();
    Place(engine::Vector3::zero());
    if (engine::Camera* c = camera()) c->fieldOfView = fieldOfView;
}

void SimpleCameraFollow::Refresh(engine::Transform* follow) {
    if (!follow) return;
    const float dt = engine::Time::unscaledDeltaTime();
    // The speed field is used as the smoothing time, so a larger value makes the camera follow
    // more slowly. In contrast, a larger lookSpeed turns it faster.
    if (!freezePosition) position = SmoothDamp(position, CalculateCameraPosition(), velocity, speed, dt);
    if (!freezeRotation) {
        const engine::Vector3 look = lookOffsetSpace.GetOffset(follow, lookOffset);
        // Aims from the position just updated, so the view direction matches where the camera will
        // be placed.
        const engine::Quaternion wanted = engine::Quaternion::LookRotation(look - position, engine::Vector3::up());
        rotation = engine::Quaternion::Slerp(rotation, wanted, dt * lookSpeed);
    }
    engine::Vector3 shake;
    if (shakeTimeRemaining > 0.0f) {
        shakeTimeRemaining = engine::Mathf::Clamp01(shakeTimeRemaining - dt);
        const float wave = std::sin(engine::Time::time() * shakeFrequency) * shakeAmplitude;
        // The wave fades linearly with the time left and moves all three axes together. For the
        // SMALL preset with 0.25 of its 0.5 seconds left, the factor is 0.5 and the swing is at
        // most 0.015 per axis.
        shake = engine::Vector3::one() * wave * (shakeTime > 0.0f ? shakeTimeRemaining / shakeTime : 0.0f);
    }
    Place(shake);
}

// The step is a clamped fraction of the gap, so a long frame lands on the target instead of
// overshooting. With dt 0.02 and speed 5 the fraction is 0.1, which takes 60 to 61 when the target
// is 70.
void SimpleCameraFollow::EaseFieldOfView(float dt) {
    // The field of view eases towards its target; the camera shows it.
    fieldOfView += (targetFieldOfView - fieldOfView) * engine::Mathf::Clamp01(dt * fieldOfViewChangeSpeed);
    if (engine::Camera* c = camera()) c->fieldOfView = fieldOfView;
}

void SimpleCameraFollow::OnHoleSizeUp() {
    const float magnitude = target ? target->localScale().magnitude() : initMagnitude;
    // Scaling from startingDist, not from the current offset, keeps repeated calls from
    // compounding. With slowDown 0.8 and initialDistance 2, a target twice its first size gives
    // 1.6 * 2 = 3.2 times the starting offset. The floor of 1 means growth up to 1.25 times
    // changes nothing.
    offset = startingDist * initialDistance * std::max(1.0f, magnitude * slowDown / initMagnitude);
    // Passing the current target back in lets the level's curve be read again for the new size;
    // where no curve applies, the value stays as it was.
    SetTargetFieldOfView(targetFieldOfView);
}

void SimpleCameraFollow::SetTargetFieldOfView(float targetFov) {
    // Unless scaledFOV is -1000, the level's curve replaces the requested value. The object
    // group's level is preferred over the current one, the curve is read at 1 when there is no
    // progress UI, and with no level at all the request stands.
    if (UIHoleSizeProgress::scaledFOV() != -1000.0f) {
        Level* level = GameManager::currentObjectGroupLevel.Get();
        if (!level) level = GameManager::currentLevel();
        const float chunk = UIHoleSizeProgress::Instance ? static_cast<float>(UIHoleSizeProgress::Instance->chunk) : 1.0f;
        if (level) targetFov = level->cameraScaleCurve.Evaluate(chunk);
    }
    targetFieldOfView = targetFov;
}

// The new speed stays in force for later changes too, until another call or a preset replaces it.
void SimpleCameraFollow::SetTargetFieldOfView(float targetFov, float changeSpeed) {
    SetTargetFieldOfView(targetFov);
    fieldOfViewChangeSpeed = changeSpeed;
}

void SimpleCameraFollow::Shake(float time, float frequency, float amplitude, float priority) {
    // A running shake yields only to an equal or higher priority; an equal one restarts it with
    // the new values.
    if (shakeTimeRemaining > 0.0f && priority < shakePriority) return;
    shakeTime = time;
    shakeTimeRemaining = time;
    shakeAmplitude = amplitude;
    shakeFrequency = frequency;
    shakePriority = priority;
}

void SimpleCameraFollow::Shake(PresetShake type) {
    struct Preset {
        float time, amplitude, frequency, priority;
    };
    // Rows are indexed by the enum's value, so their order must follow PresetShake. The columns
    // run time, amplitude, frequency, priority, while Shake takes frequency before amplitude.
    static constexpr Preset presets[] = {{0.5f, 0.03f, 45, 1}, {0.65f, 0.1f, 40, 2}, {0.8f, 0.3f, 35, 3}, {1.0f, 0.45f, 35, 4}};
    const int i = static_cast<int>(type);
    if (i < 0 || i > 3) return;
    const Preset& p = presets[i];
    if (shakeTimeRemaining > 0.0f && shakePriority > p.priority) return;
    Shake(p.time, p.frequency, p.amplitude, p.priority);
}

void SimpleCameraFollow::AddPreset() {
    CameraSettings preset;
    preset.id = "New Preset";
    preset.offset = offset;
    preset.offsetSpace = offsetSpace;
    preset.lookOffset = lookOffset;
    preset.lookOffsetSpace = lookOffsetSpace;
    preset.fieldOfView = fieldOfView;
    preset.fieldOfViewChangeSpeed = fieldOfViewChangeSpeed;
    preset.useFixedUpdate = useFixedUpdate;
    preset.speed = speed;
    preset.lookSpeed = lookSpeed;
    preset.freezePosition = freezePosition;
    preset.freezeRotation = freezeRotation;
    cameraPresets.push_back(preset);
}

// The first preset with a matching id wins, and an unknown id changes nothing. The offsets change
// at once, but the camera glides to them through Refresh.
void SimpleCameraFollow::ApplyPreset(const std::string& id) {
    for (const CameraSettings& preset : cameraPresets) {
        if (preset.id != id) continue;
        lastAppliedPreset = id;
        offset = preset.offset;
        offsetSpace = preset.offsetSpace;
        lookOffset = preset.lookOffset;
        lookOffsetSpace = preset.lookOffsetSpace;
        fieldOfViewChangeSpeed = preset.fieldOfViewChangeSpeed;
        speed = preset.speed;
        lookSpeed = preset.lookSpeed;
        freezePosition = preset.freezePosition;
        freezeRotation = preset.freezeRotation;
        // Goes through the setter so that the view eases to the preset's value and a level curve
        // can still override it.
        SetTargetFieldOfView(preset.fieldOfView);
        return;
    }
}

void SimpleCameraFollow::Fields(engine::FieldVisitor& v) {
    SafeInstancedComponent::Fields(v);
    v("target", target);
    v("offset", offset);
    v("offsetSpace", offsetSpace);
    v("lookOffset", lookOffset);
    v("lookOffsetSpace", lookOffsetSpace);
    v("fieldOfView", fieldOfView);
    v("fieldOfViewChangeSpeed", fieldOfViewChangeSpeed);
    v("useFixedUpdate", useFixedUpdate);
    v("speed", speed);
    v("lookSpeed", lookSpeed);
    v("freezePosition", freezePosition);
    v("freezeRotation", freezeRotation);
    v("useRaycast", useRaycast);
    v("raycastLayer", raycastLayer);
    v("raycastRadius", raycastRadius);
    v("cameraPresets", cameraPresets);
    v("position", position);
    v("rotation", rotation);
    v("velocity", velocity);
    v("_camera", _camera);
    v("targetFieldOfView", targetFieldOfView);
    v("initialDistance", initialDistance);
    v("startingDist", startingDist);
    v("initMagnitude", initMagnitude);
    v("slowDown", slowDown);
    v("shakeTime", shakeTime);
    v("shakeTimeRemaining", shakeTimeRemaining);
    v("shakeAmplitude", shakeAmplitude);
    v("shakeFrequency", shakeFrequency);
    v("shakePriority", shakePriority);
    v("lastAppliedPreset", lastAppliedPreset);
}
