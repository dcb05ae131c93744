#pragma once
// RectTransform: the Transform of an interface element. It places a rectangle inside its
// parent's rectangle by anchors (fractions of the parent rect), a pivot (a fraction of its own
// rect), a size delta and an anchored position, and keeps the plain Transform's local position
// in step with them, so world positions and matrices of interface elements are ordinary
// Transform values. Under a screen-space canvas, world units are screen pixels (origin bottom
// left, y up).
//
// Sections:
//   1. Layout values (anchors, pivot, size, anchored position, offsets)
//   2. Rectangles (local rect, world corners, world rect)
//
// The layout values are the source of truth. Setting the local or world position directly
// (Transform::SetPosition) moves the anchored position with it; a parent whose rect changes
// moves its children's local positions so that their anchoring holds.

#include <array>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Transform.h"

namespace engine {

class RectTransform : public Transform {
public:
    // ---- 1. Layout values
    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    // Changing the pivot keeps the anchored position: the rect moves around the pivot.
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);

    // The lower-left and upper-right corners of the rect relative to the lower-left and
    // upper-right anchor points (another way of writing size delta and anchored position).
    Vector2 offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }
    Vector2 offsetMax() const { return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_); }
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    // Sets the size along one axis (0 = x, 1 = y) whatever the anchors, keeping the pivot.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // ---- 2. Rectangles
    // In the element's own space: its lower-left corner relative to the pivot, and its size.
    Rect rect() const;
    // The rect of the parent in the parent's space; a parent that is no RectTransform counts as
    // an empty rect at its origin.
    Rect parentRect() const;
    // The four corners in world space: lower left, upper left, upper right, lower right.
    std::array<Vector3, 4> GetWorldCorners() const;
    // The axis-aligned rectangle around the world corners (screen pixels under an overlay canvas).
    Rect worldRect() const;
    // True when a screen point lies inside the element's rect.
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;

protected:
    void OnTransformChanged() override;
    void OnTransformParentChanged() override;

private:
    // The point of the parent rect (parent space) from which the anchored position counts.
    Vector2 AnchorReference() const;
    // Writes the local position from the layout values, then lets child elements follow a
    // changed rect.
    void Sync(bool rectChanged);
    void SyncChildren();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 anchoredPosition_;
    // The local position as last written from the layout values, so that a reparent can tell
    // whether it kept the world pose (local position changed) or the local one.
    Vector3 syncedLocal_;
    bool syncing_ = false;
};

}  // namespace engine
