/*
 * Turns pointer positions and assigned numbers into a value within the range, and shows it through
 * the anchors of the fill and handle. Presses and drags become a fraction from 0 to 1, then a
 * value, and end in Set like the direct setters. The stored number is clamped again on each read,
 * so a range changed later still holds.
 */
#include "engine/ui/UISlider.h"

#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/RectTransform.h"

ENGINE_REGISTER(engine::UISlider, engine::UISelectable, engine::IDragHandler);

namespace engine {

std::span<const EnumEntry> EnumNamesOf(SliderDirection) {
    static constexpr EnumEntry names[] = {
        {"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}};
    return names;
}

float UISlider::Clamped(float v) const {
    // A range given upside down still bounds the value; a value that is no number reads as
    // the lower end.
    float lo = Mathf::Min(minValue, maxValue);
    float hi = Mathf::Max(minValue, maxValue);
    if (!std::isfinite(lo)) lo = 0.0f;
    if (!std::isfinite(hi)) hi = lo;
    if (std::isnan(v)) v = lo;
    v = Mathf::Clamp(v, lo, hi);
    // Rounding can leave the range, so the bounds are rounded inward: from 0.5 to 3.5, a value of
    // 3.5 rounds to 4 and comes back to 3.
    if (wholeNumbers) v = Mathf::Clamp(Mathf::Round(v), std::ceil(lo), std::floor(hi));
    return v;
}

void UISlider::Set(float v, bool notify) {
    float next = Clamped(v);
    // Read before value_ is overwritten, and under the current range, so the event compares what
    // callers could see. The visuals are refreshed even when nothing changed, and before handlers
    // run.
    float before = value();
    value_ = next;
    UpdateVisuals();
    if (notify && next != before) onValueChanged.Invoke(next);
}

float UISlider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    // Holds for an upside-down range too: from 10 to 0, a value of 2 gives -8 / -10 = 0.8.
    return Mathf::Clamp01((value() - minValue) / (maxValue - minValue));
}

void UISlider::SetNormalizedValue(float t) {
    // Leaves the value alone, whereas a NaN given to SetValue becomes the lower end.
    if (std::isnan(t)) return;
    SetValue(Mathf::LerpUnclamped(minValue, maxValue, Mathf::Clamp01(t)));
}

void UISlider::SetFromPointer(Vector2 screenPoint) {
    // Measured across the handle's parent (the handle's sliding area), else across the slider.
    const RectTransform* area = nullptr;
    if (RectTransform* h = handleRect.Get()) area = dynamic_cast<const RectTransform*>(h->parent());
    if (!area) area = dynamic_cast<const RectTransform*>(transform());
    if (!area) return;
    Vector3 local = area->InverseTransformPoint({screenPoint.x, screenPoint.y, 0.0f});
    Rect r = area->rect();
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    float length = horizontal ? r.width : r.height;
    if (length <= 0.0f) return;
    float t = horizontal ? (local.x - r.xMin()) / length : (local.y - r.yMin()) / length;
    // In an area from -100 to 100, a pointer at local x 50 gives 0.75, or 0.25 from right to left.
    // Pointers past the ends are clamped by SetNormalizedValue.
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
    SetNormalizedValue(t);
}

void UISlider::OnPointerDown(PointerEventData& data) {
    UISelectable::OnPointerDown(data);
    if (IsInteractable()) SetFromPointer(data.position);
}

void UISlider::OnDrag(PointerEventData& data) {
    if (IsInteractable()) SetFromPointer(data.position);
}

void UISlider::UpdateVisuals() {
    float t = normalizedValue();
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = horizontal ? 0 : 1;
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 min = Vector2::zero();
        Vector2 max = Vector2::one();
        if (reversed) {
            // A reversed fill grows from the far edge: at t = 0.25 it spans 0.75 to 1.
            min[axis] = 1.0f - t;
        } else {
            max[axis] = t;
        }
        fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vector2 min = Vector2::zero();
        Vector2 max = Vector2::one();
        // Equal anchors pin the handle to one point along the axis, while it stays stretched
        // across the other.
        min[axis] = max[axis] = reversed ? 1.0f - t : t;
        handle->SetAnchors(min, max);
    }
}

void UISlider::Fields(FieldVisitor& v) {
    UISelectable::Fields(v);
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("wholeNumbers", wholeNumbers);
    v("value", value_);
    v("direction", direction);
    v("fillRect", fillRect);
    v("handleRect", handleRect);
}

}  // namespace engine
