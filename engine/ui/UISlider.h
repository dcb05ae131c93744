#pragma once
// UISlider: a value between `minValue` and `maxValue`, optionally whole numbers only, set by
// code or by pressing and dragging along the slider. `onValueChanged` reports each real change
// (SetValueWithoutNotify changes it silently). The fill and handle rects, when set, follow the
// value through their anchors.

#include <span>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/UISelectable.h"

namespace engine {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
std::span<const EnumEntry> EnumNamesOf(SliderDirection);

class UISlider : public UISelectable, public IDragHandler {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    // The value, within the current range (and whole when wholeNumbers is set).
    float value() const { return Clamped(value_); }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0 at minValue, 1 at maxValue.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnCreate() override { UpdateVisuals(); }
    void Fields(FieldVisitor& v) override;

private:
    float Clamped(float v) const;
    void Set(float v, bool notify);
    void SetFromPointer(Vector2 screenPoint);
    void UpdateVisuals();

    float value_ = 0.0f;
};

}  // namespace engine
