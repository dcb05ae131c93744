/*
 * Drives an orthographic camera by pointer: a drag pans over the ground, two fingers zoom, and
 * scripted moves take over while they run. Outside such a move, OnFrame applies the automatic
 * zoom, then either the pinch or the press and pan steps, and last the coast. A drag rests on two
 * anchors that must change together: mouseDownPos, the ground point gripped, and capturePos, the
 * camera position belonging to it. What a drag has not yet covered at its end becomes extraMotion,
 * which the coast uses up.
 */
#include "game/camera/IdleCamera.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "framework/scene/GameUtil.h"

ENGINE_REGISTER(IdleCamera, engine::Component);

namespace {

constexpr float kRayLength = 100.0f;
// The layer an automatic move's end picks the next drag's anchor on.
constexpr int kMoveEndMask = 1 << 13;
// The orthographic size an automatic move with zoom goes towards.
constexpr float kMoveZoomSize = 6.0f;

// Clamped because a shift by a negative count or by 32 and more is undefined; layer 3 gives mask
// 8.
int LayerMask(int layer) { return 1 << std::clamp(layer, 0, 31); }

}  // namespace

void IdleCamera::OnCreate() {
    instance = this;
    camera = sceneObject()->GetComponent<engine::Camera>();
    if (camera) startOrthoSize = camera->orthographicSize;
}

engine::Vector3 IdleCamera::Limit(engine::Vector3 v) {
    if (!limits) return v;
    const engine::Vector3 c = limits->ClosestPoint(v);
    // Only axes with a nonzero movement mask are held inside the limits. With mask (1, 0, 1), a
    // position (12, 20, 3) whose closest point is (10, 5, 3) becomes (10, 20, 3).
    return {movementMask.x != 0.0f ? c.x : v.x, movementMask.y != 0.0f ? c.y : v.y,
            movementMask.z != 0.0f ? c.z : v.z};
}

// Needs camera to be set, which OnFrame checks before the steps that call this. On a miss, point
// keeps its value.
bool IdleCamera::PointerHit(int mask, engine::Vector3& point) const {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(camera->ScreenPointToRay(engine::Input::mousePosition()), hit, kRayLength, mask))
        return false;
    point = hit.point;
    return true;
}

void IdleCamera::StartMove(engine::Vector3 pos) {
    const engine::Vector3 at = transform()->position();
    engine::Vector3 d;
    engine::RaycastHit hit;
    if (camera && engine::Physics::Raycast(camera->ViewportPointToRay(engine::Vector3(0.5f, 0.5f, 0.0f)), hit,
                                           kRayLength, LayerMask(layer))) {
        // The horizontal way from the camera to the ground point in the middle of the view. Taking
        // it off centers pos in the view instead of placing the camera above it: a camera at (0,
        // 10, 0) that sees (0, 0, 8), sent to (20, 0, 30), gets the target (20, 10, 22).
        d = hit.point - at;
        d.y = 0.0f;
    }
    moveTarget = {pos.x - d.x, at.y, pos.z - d.z};
    autoMoving = true;
    autoMovingZoom = false;
    autoZooming = false;
}

void IdleCamera::MoveTo(engine::Vector3 pos, bool allowOverride) {
    // With allowOverride the new move replaces the running one and also drops its zoom, since
    // StartMove clears both zoom flags.
    if (autoMoving && !allowOverride) return;
    StartMove(pos);
}

void IdleCamera::MoveToAndZoom(engine::Vector3 pos) {
    if (autoMoving) return;
    StartMove(pos);
    // Set after StartMove, which would clear it.
    autoMovingZoom = true;
}

// Takes effect in OnFrame once no automatic move runs; a move started later cancels it.
void IdleCamera::AutoZoomOut() { autoZooming = true; }

void IdleCamera::AutoMove(float dt) {
    engine::Transform* t = transform();
    // Covers at most a tenth of the remaining way per frame: dt 0.02 gives a factor of 0.07, and
    // the cap applies from about 0.029 s.
    t->SetPosition(engine::Vector3::Lerp(t->position(), moveTarget, engine::Mathf::Clamp01(std::min(dt * 3.5f, 0.1f))));
    if (autoMovingZoom)
        camera->orthographicSize = engine::Mathf::Lerp(camera->orthographicSize, kMoveZoomSize, engine::Mathf::Clamp01(dt));
    // Such steps shrink and approach the target without quite reaching it, so within one unit
    // counts as arrived.
    if (engine::Vector3::Distance(t->position(), moveTarget) >= 1.0f) return;
    autoMoving = false;
    engine::Vector3 point;
    // A drag held since before the move still has its old anchors; without new ones the next Pan
    // would pull the camera back towards where it was.
    if (PointerHit(kMoveEndMask, point)) {
        mouseDownPos = point;
        capturePos = t->position();
    }
}

bool IdleCamera::Pinch() {
    if (!allowPinchZoom || engine::Input::touchCount() < 2) return false;
    const float w = static_cast<float>(std::max(1, engine::Screen::width()));
    const float h = static_cast<float>(std::max(1, engine::Screen::height()));
    const engine::Vector2 a = engine::Input::GetTouch(0).position;
    const engine::Vector2 b = engine::Input::GetTouch(1).position;
    // Measured in fractions of the screen, so the zoom does not depend on resolution. On a screen
    // 1000 wide, fingers at x 300 and 700 on one height are 0.4 apart.
    const float d = engine::Vector2::Distance(engine::Vector2(a.x / w, a.y / h), engine::Vector2(b.x / w, b.y / h));
    // The first pinch frame only records the starting distance, so the size does not jump. Press
    // sets the flag again once the pinch is over.
    if (firstMultiTouch) {
        firstMultiTouch = false;
        firstMultiTouchDistance = d;
        lastZoom = 0.0f;
    }
    // Fingers moving apart grow the size: the view zooms out.
    const float zoom = d - firstMultiTouchDistance;
    // Adds only the change since the last frame: from 0.10 to 0.15 with a sensitivity of 10, the
    // size grows by 0.5 before clamping.
    camera->orthographicSize =
        engine::Mathf::Clamp(camera->orthographicSize + (zoom - lastZoom) * zoomSensitivity, zoomMin, zoomMax);
    lastZoom = zoom;
    return true;
}

void IdleCamera::Press() {
    firstMultiTouch = true;
    // A press that starts over the interface or misses the ground layer begins no drag.
    if (engine::Input::GetMouseButtonDown(0) && !GameUtil::IsPointerOverUI()) {
        engine::Vector3 point;
        if (PointerHit(LayerMask(layer), point)) {
            mouseDownPos = point;
            capturePos = transform()->position();
            mouseDown = true;
        }
    }
    // Held state rather than the release edge: a lift during a pinch must end the drag too.
    if (!engine::Input::GetMouseButton(0)) mouseDown = false;
}

void IdleCamera::Pan(float dt) {
    engine::Transform* t = transform();
    if (allowPanning && mouseDown) {
        // Gripping the ground stops a coast still under way.
        extraMotion = engine::Vector3::zero();
        engine::Vector3 point;
        if (PointerHit(LayerMask(layer), point)) {
            const engine::Vector3 delta = engine::Vector3::Scale(point - mouseDownPos, movementMask);
            // The camera moves against the pointer so that the gripped point stays under it: a
            // pointer 2 units further right puts the goal 2 units further left.
            const engine::Vector3 goal = Limit(capturePos - delta);
            t->SetPosition(engine::Vector3::Lerp(t->position(), goal, engine::Mathf::Clamp01(dt * elasticity)));
            // The camera has moved: the pointer now rests on another ground point.
            if (PointerHit(LayerMask(layer), point)) {
                // The new point is paired with the goal, not with the position reached, so the way
                // the Lerp has not yet covered is kept for the next frame.
                mouseDownPos = point;
                capturePos = goal;
            }
        }
        lastFrameMouseDown = true;
        return;
    }
    if (!allowPanning) mouseDown = false;
    // Runs once after a drag. With the last goal at x 5 and the camera at x 4, the coast starts
    // with 1 on x.
    if (lastFrameMouseDown) extraMotion = capturePos - t->position();
    lastFrameMouseDown = false;
}

void IdleCamera::OnFrame() {
    if (!camera) return;
    const float dt = engine::Time::deltaTime();
    if (autoMoving) {
        AutoMove(dt);
        return;
    }
    if (autoZooming) {
        // Aims half a unit past the default so that the size really crosses it and the zoom can
        // end. A size already at or above the default is set to it at once.
        camera->orthographicSize =
            engine::Mathf::Lerp(camera->orthographicSize, zoomDefault + 0.5f, engine::Mathf::Clamp01(dt));
        if (camera->orthographicSize >= zoomDefault) {
            camera->orthographicSize = zoomDefault;
            autoZooming = false;
        }
    }
    if (!Pinch()) {
        Press();
        Pan(dt);
    }
    engine::Transform* t = transform();
    // The limits apply even without a coast, so a camera outside them is brought back on the
    // masked axes.
    t->SetPosition(Limit(t->position() + extraMotion * dt * elasticity));
    // A long frame would turn the factor negative and send the coast backwards.
    extraMotion = extraMotion * std::max(0.0f, 1.0f - dt * brakingSpeed);
}

void IdleCamera::Fields(engine::FieldVisitor& v) {
    v("layer", layer);
    v("limits", limits);
    v("allowPanning", allowPanning);
    v("movementMask", movementMask);
    v("elasticity", elasticity);
    v("brakingSpeed", brakingSpeed);
    v("allowPinchZoom", allowPinchZoom);
    v("zoomSensitivity", zoomSensitivity);
    v("zoomMin", zoomMin);
    v("zoomMax", zoomMax);
    v("zoomDefault", zoomDefault);
    v("extraMotion", extraMotion);
    v("camera", camera);
    v("mouseDown", mouseDown);
    v("lastZoom", lastZoom);
    v("startOrthoSize", startOrthoSize);
    v("autoMoving", autoMoving);
    v("autoMovingZoom", autoMovingZoom);
    v("moveTarget", moveTarget);
    v("mouseDownPos", mouseDownPos);
    v("capturePos", capturePos);
    v("autoZooming", autoZooming);
    v("firstMultiTouch", firstMultiTouch);
    v("firstMultiTouchDistance", firstMultiTouchDistance);
    v("lastFrameMouseDown", lastFrameMouseDown);
}
