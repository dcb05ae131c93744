#pragma once
// UIWorldElementFollow: a label that hangs at a fixed world offset from the object it was
// placed under. At creation it leaves its parent (keeping where it is) and from then on follows
// the parent's position only: the parent's rotation and scale do not turn or stretch it.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

class UIWorldElementFollow : public engine::Component {
public:
    engine::Ref<engine::Transform> originalParent;
    engine::Vector3 originalOffset;

    void OnCreate() override;
    void OnLateFrame() override;

    void Fields(engine::FieldVisitor& v) override;
};
