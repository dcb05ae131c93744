/*
 * Turns a mouse or touch drag into a direction vector, dt, with a press, hold and release cycle
 * run from OnFrame. A press outside the interface records the origin and moves the pad there;
 * while held, the offset from that origin is limited and normalised, and release zeroes it. The
 * mouseDown flag carries the cycle between frames.
 */
#include "game/play/SimpleUIJoystick.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "framework/scene/GameUtil.h"

ENGINE_REGISTER(SimpleUIJoystick, Tavik::Core::JoystickSource);

SimpleUIJoystick::SimpleUIJoystick() {
    // Each starts with an empty handler, so raising them is never a raise of nothing.
    onBeginMovement.Add([] {});
    onEndMovement.Add([] {});
}

void SimpleUIJoystick::ShowArea(bool shown) {
    if (area) area->sceneObject()->SetActive(shown);
}

float SimpleUIJoystick::rootWidth() const { return root ? root->rect().width : 0.0f; }

void SimpleUIJoystick::OnStart() {
    if (useUI) ShowArea(false);
}

void SimpleUIJoystick::OnDisabled() { ShowArea(false); }

void SimpleUIJoystick::OnFrame() {
    const engine::Vector3 pointer = engine::Input::mousePosition();
    if (engine::Input::GetMouseButtonDown(0) && !GameUtil::IsPointerOverUI() && !mouseDown) {
        mouseDown = true;
        if (useUI) ShowArea(true);
        // Handlers already see mouseDown as true, but mouseDownPos is set only after they return.
        onBeginMovement();
        mouseDownPos = pointer;
        if (useUI && root) root->SetPosition(pointer);
    }
    if (!mouseDown) return;
    if (engine::Input::GetMouseButtonUp(0)) {
        mouseDown = false;
        if (useUI) ShowArea(false);
        // Raised before dt is cleared, so handlers can still read the last direction.
        onEndMovement();
        dt = engine::Vector3::zero();
        return;
    }
    engine::Vector3 offset = pointer - mouseDownPos;
    const float r = rootWidth() * 0.25f;
    if (offset.magnitude() < 0.00001f) offset = engine::Vector3::zero();
    // Limiting the length, not each axis, keeps diagonals no stronger than straight drags. With a
    // width of 400, r is 100, and a drag of (300, 400) becomes (60, 80), then (0.6, 0.8).
    offset = engine::Vector3::ClampMagnitude(offset, r);
    dt = offset;
    // The radius is zero when root is absent, and dividing by it must be avoided.
    if (r > 0.0f) {
        dt.x = std::clamp(dt.x / r, -1.0f, 1.0f);
        dt.y = std::clamp(dt.y / r, -1.0f, 1.0f);
    } else {
        dt = engine::Vector3::zero();
    }
    if (useUI) MoveHandle();
}

void SimpleUIJoystick::MoveHandle() {
    if (!handle) return;
    const float w = rootWidth();
    handle->SetLocalPosition({dt.x * w * 0.5f, dt.y * w * 0.5f, 0.0f});
}

void SimpleUIJoystick::Fields(engine::FieldVisitor& v) {
    JoystickSource::Fields(v);
    v("useUI", useUI);
    v("root", root);
    v("area", area);
    v("handle", handle);
    v("dt", dt);
    v("mouseDownPos", mouseDownPos);
    v("mouseDown", mouseDown);
}
