#pragma once
// Graphic: the base of every interface element that shows something (images, text). It holds
// the element's colour and whether it catches the pointer. Headless, graphics are data that
// tests and the autopilot read; a window may draw them later.

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::white();
    // False lets the pointer pass through to whatever lies below.
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool value);

    // The element's RectTransform (null when its object was made with a plain Transform).
    RectTransform* rectTransform() const;
    // The nearest canvas on this object or above it (null when outside any canvas).
    Canvas* canvas() const;
    // The colour's alpha times the alpha of the canvas groups above.
    float effectiveAlpha() const;
    // Whether the pointer can hit it at all: active and enabled, a raycast target, inside an
    // enabled canvas, and no canvas group above lets the pointer through.
    bool IsRaycastable() const;
    // Whether a screen point inside the element's rectangle counts as a hit on it: yes, unless
    // an enabled touch filter on the same object says no.
    bool IsRaycastLocationValid(Vector2 screenPoint) const;

    void OnEnabled() override;
    void OnDisabled() override;
    void Fields(FieldVisitor& v) override;

private:
    bool raycastTarget_ = true;
};

}  // namespace engine
