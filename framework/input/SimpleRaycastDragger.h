#pragma once
// SimpleRaycastDragger: a drag with the primary pointer button that follows the world point
// under the pointer. A drag begins on a press off the interface while none is under way and
// ends on the release. On every frame between, a ray from the main camera through the pointer
// (at most 100 world units, against `raycastMask`) gives the point reported by onDrag; frames
// whose ray hits nothing report nothing. With `moveThisTransform` the dragger's own object
// follows the point, shifted by `positionOffset`.

#include "engine/core/Event.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"

class SimpleRaycastDragger : public engine::Component {
public:
    static constexpr float kMaxRayDistance = 100.0f;

    engine::Event<> onDragBegin;
    engine::Event<> onDragFinish;
    engine::Event<engine::Vector3> onDrag;
    int raycastMask = engine::Physics::kDefaultRaycastLayers;
    bool moveThisTransform = false;
    engine::Vector3 positionOffset;
    bool mouseDown = false;

    bool isDragging() const { return mouseDown; }

    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};
