/*
 * Runs a pointer drag as a small per-frame state machine whose only state is mouseDown.
 */
#include "framework/input/SimpleRaycastDragger.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/scene/CameraUtility.h"
#include "framework/scene/GameUtil.h"

ENGINE_REGISTER(SimpleRaycastDragger, engine::Component);

using engine::Input;

void SimpleRaycastDragger::OnFrame() {
    // The interface check guards the start alone; a drag under way goes on when the pointer
    // crosses the interface.
    if (!GameUtil::IsPointerOverUI() && Input::GetMouseButtonDown(0) && !mouseDown) {
        mouseDown = true;
        onDragBegin();
    }
    // The press frame passes this check too, so onDrag can follow onDragBegin within one frame.
    if (!mouseDown) return;
    if (Input::GetMouseButtonUp(0)) {
        // Cleared before the event, so a handler of onDragFinish already sees isDragging() as
        // false.
        mouseDown = false;
        onDragFinish();
        return;
    }
    // Without a main camera there is no ray; the drag stays under way until the release.
    engine::Camera* camera = CameraUtility::mainCamera();
    if (!camera) return;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(camera->ScreenPointToRay(Input::mousePosition()), hit, kMaxRayDistance, raycastMask))
        return;
    onDrag(hit.point);
    if (moveThisTransform) transform()->SetPosition(hit.point + positionOffset);
}

void SimpleRaycastDragger::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("raycastMask", raycastMask);
    v("moveThisTransform", moveThisTransform);
    v("positionOffset", positionOffset);
}
