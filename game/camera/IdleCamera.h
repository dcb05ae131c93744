#pragma once
// IdleCamera: a pan-and-pinch controller for an orthographic camera kept inside a box. A drag
// over the ground pans the view (with inertia once the pointer lifts), two fingers moving apart
// or together change the orthographic size, and MoveTo / MoveToAndZoom glide the view to look
// at a point. Its operations are meant for controls and animations; it acts only where a scene
// places it, on the object of the camera it drives.
//
// The box confines the axes that `movementMask` marks; an automatic move goes straight to its
// target and the box takes hold again once it ends.
//
// Main thread only.

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"

class IdleCamera : public engine::Component {
public:
    static inline engine::Ref<IdleCamera> instance;

    // The ground's physics layer: pointer rays are cast against it.
    std::int32_t layer = 0;
    engine::Ref<engine::BoxCollider> limits;
    bool allowPanning = true;
    // Non-zero components: the axes the box limits and a drag pans.
    engine::Vector3 movementMask;
    float elasticity = 24.0f;
    float brakingSpeed = 5.0f;
    bool allowPinchZoom = false;
    float zoomSensitivity = 1.0f;
    float zoomMin = 5.0f;
    float zoomMax = 18.0f;
    float zoomDefault = 15.0f;
    engine::Vector3 extraMotion;
    engine::Ref<engine::Camera> camera;
    bool mouseDown = false;
    float lastZoom = 0.0f;
    float startOrthoSize = 0.0f;
    bool autoMoving = false;
    bool autoMovingZoom = false;
    engine::Vector3 moveTarget;
    engine::Vector3 mouseDownPos;
    engine::Vector3 capturePos;
    bool autoZooming = false;
    bool firstMultiTouch = true;
    float firstMultiTouchDistance = 0.0f;
    bool lastFrameMouseDown = false;

    void OnCreate() override;
    void OnFrame() override;

    // `v` with the box's closest point on the masked axes.
    engine::Vector3 Limit(engine::Vector3 v);
    // Glides the view so that the screen's centre comes to look at `pos`; refused while an
    // automatic move runs, unless `allowOverride`.
    void MoveTo(engine::Vector3 pos, bool allowOverride);
    // The same, zooming in on the way; never overrides a running move.
    void MoveToAndZoom(engine::Vector3 pos);
    void AutoZoomOut();
    void testmove() { MoveTo({5, 0, 12}, true); }

    void Fields(engine::FieldVisitor& v) override;

private:
    // The ground point under the pointer, on `mask`, within 100 units.
    bool PointerHit(int mask, engine::Vector3& point) const;
    void StartMove(engine::Vector3 pos);
    void AutoMove(float dt);
    // True while two fingers pinch: the rest of the controls wait.
    bool Pinch();
    void Press();
    void Pan(float dt);
};
