/*
 * Answers what the rest of the interface asks of a visible element: its transform, its canvas, its
 * final alpha and whether the pointer can hit it. IsRaycastable judges the element's state and its
 * ancestors, IsRaycastLocationValid a single point. Enabling, disabling and a changed raycast flag
 * are reported through Canvas::InterfaceChanged.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/TouchFilter.h"

ENGINE_REGISTER(engine::Graphic, engine::Component);

namespace engine {

std::span<const EnumEntry> EnumNamesOf(TextAnchor) {
    // Each value is row * 3 + column, so MiddleRight is 1 * 3 + 2 = 5.
    static constexpr EnumEntry names[] = {{"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
                                          {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
                                          {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
    return names;
}

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

float Graphic::effectiveAlpha() const { return color.a * CanvasGroup::EffectiveAlpha(sceneObject()); }

void Graphic::SetRaycastTarget(bool value) {
    if (raycastTarget_ == value) return;
    raycastTarget_ = value;
    Canvas::InterfaceChanged();
}

void Graphic::OnEnabled() { Canvas::InterfaceChanged(); }

void Graphic::OnDisabled() { Canvas::InterfaceChanged(); }

bool Graphic::IsRaycastable() const {
    if (!raycastTarget_ || !isActiveAndEnabled() || !rectTransform()) return false;
    // Every canvas above must be enabled: a disabled nested canvas hides its subtree.
    bool inCanvas = false;
    // Goes on to the root even after finding an enabled canvas; with no canvas on the way,
    // inCanvas stays false and the element cannot be hit.
    for (const SceneObject* o = sceneObject(); o; o = o->parent()) {
        if (Canvas* c = o->GetComponent<Canvas>()) {
            if (!c->enabled()) return false;
            inCanvas = true;
        }
    }
    return inCanvas && CanvasGroup::BlocksRaycasts(sceneObject());
}

bool Graphic::IsRaycastLocationValid(Vector2 screenPoint) const {
    const TouchFilter* filter = GetComponent<TouchFilter>();
    // A missing or disabled filter accepts every point, and the right side runs only when the
    // filter is not null.
    return !(filter && filter->enabled()) || filter->IsRaycastLocationValid(screenPoint);
}

void Graphic::Fields(FieldVisitor& v) {
    // A visit may write any field.
    Canvas::InterfaceChanged();
    Component::Fields(v);
    v("color", color);
    v("raycastTarget", raycastTarget_);
}

}  // namespace engine
