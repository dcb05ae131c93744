#pragma once
// UIScrollView: a viewport onto a larger content rect, moved by dragging. The content stays
// within its bounds: it never moves so far that an edge of the viewport shows past the
// content's edge (a content smaller than the viewport stays at its start). normalizedPosition
// is (0, 0) at the content's left and bottom edges and (1, 1) at its right and top.

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class RectTransform;

class UIScrollView : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    Ref<RectTransform> content;
    // The visible window (null: the scroll view's own rect).
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    Event<Vector2> onValueChanged;

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    bool isDragging() const { return dragging_; }

    // Moves the content by a distance in the viewport's units, within bounds.
    void ScrollBy(Vector2 delta);

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnDisabled() override { dragging_ = false; }
    void Fields(FieldVisitor& v) override;

private:
    RectTransform* View() const;
    // The content's rect and the viewport's rect, both in the viewport's space.
    bool Bounds(Rect& contentRect, Rect& viewRect) const;
    void Clamp();

    bool dragging_ = false;
};

}  // namespace engine
