#pragma once
// TouchFilter: narrows where a graphic catches the pointer. The interface's hit test asks a
// graphic whether a screen point inside its rectangle counts as a hit on it, and the graphic
// asks the filter on its object. This filter blocks every point except those inside its
// target's rectangle, so that a full-screen overlay with it lets touches through to what lies
// below in that one area only. With no target (or one without a RectTransform) it blocks
// every point.
//
// One filter per object: the hit test asks the first enabled one. Main thread only.

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class SceneObject;

class TouchFilter : public Component {
public:
    // The area where touches pass through.
    Ref<SceneObject> target;

    // True when the point counts as a hit on the filtered graphic: everywhere but inside the
    // target's rectangle.
    virtual bool IsRaycastLocationValid(Vector2 screenPoint) const;

    void OnEnabled() override;
    void OnDisabled() override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
