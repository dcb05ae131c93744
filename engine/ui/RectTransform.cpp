#include "engine/ui/RectTransform.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::RectTransform, engine::Transform);

namespace engine {

// ---- 1. Layout values

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin_ = v;
    Sync(true);
}

void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax_ = v;
    Sync(true);
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
    Sync(true);
}

void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    Sync(true);
}

void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    Sync(true);
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchoredPosition_ = v;
    Sync(false);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    anchoredPosition_ += Vector2::Scale(offset, Vector2::one() - pivot_);
    Sync(true);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    sizeDelta_ += offset;
    anchoredPosition_ += Vector2::Scale(offset, pivot_);
    Sync(true);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    int a = axis == 0 ? 0 : 1;
    float parentSize = parentRect().size()[a];
    sizeDelta_[a] = size - parentSize * (anchorMax_[a] - anchorMin_[a]);
    Sync(true);
}

// ---- 2. Rectangles

Rect RectTransform::parentRect() const {
    auto* p = dynamic_cast<const RectTransform*>(parent());
    return p ? p->rect() : Rect();
}

Rect RectTransform::rect() const {
    Rect pr = parentRect();
    Vector2 size = Vector2::Scale(anchorMax_ - anchorMin_, pr.size()) + sizeDelta_;
    return Rect(-Vector2::Scale(pivot_, size), size);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    Matrix4x4 m = localToWorldMatrix();
    return {m.MultiplyPoint3x4({r.xMin(), r.yMin(), 0.0f}), m.MultiplyPoint3x4({r.xMin(), r.yMax(), 0.0f}),
            m.MultiplyPoint3x4({r.xMax(), r.yMax(), 0.0f}), m.MultiplyPoint3x4({r.xMax(), r.yMin(), 0.0f})};
}

Rect RectTransform::worldRect() const {
    auto corners = GetWorldCorners();
    Vector2 lo(corners[0].x, corners[0].y);
    Vector2 hi = lo;
    for (const Vector3& c : corners) {
        lo = Vector2::Min(lo, Vector2(c.x, c.y));
        hi = Vector2::Max(hi, Vector2(c.x, c.y));
    }
    return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    // Through the element's own space, so a rotated element is hit only inside its rect.
    Vector3 local = InverseTransformPoint({screenPoint.x, screenPoint.y, 0.0f});
    Rect r = rect();
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

// ---- Keeping the Transform in step

Vector2 RectTransform::AnchorReference() const {
    Rect pr = parentRect();
    Vector2 anchor = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    return pr.position() + Vector2::Scale(pr.size(), anchor);
}

void RectTransform::Sync(bool rectChanged) {
    Vector2 ref = AnchorReference();
    Vector3 local = localPosition();
    local.x = ref.x + anchoredPosition_.x;
    local.y = ref.y + anchoredPosition_.y;
    syncing_ = true;
    SetLocalPosition(local);
    syncing_ = false;
    syncedLocal_ = local;
    if (rectChanged) SyncChildren();
}

void RectTransform::SyncChildren() {
    for (std::size_t i = 0; i < childCount(); ++i)
        if (auto* child = dynamic_cast<RectTransform*>(GetChild(i))) child->Sync(true);
}

void RectTransform::OnTransformChanged() {
    if (syncing_) return;
    Vector3 local = localPosition();
    if (local.x == syncedLocal_.x && local.y == syncedLocal_.y) {
        // Turned or scaled, or its fields were loaded with no local position of their own: the
        // layout values still place it.
        Sync(false);
        return;
    }
    // Someone placed the element directly: the anchored position follows.
    Vector2 ref = AnchorReference();
    anchoredPosition_ = Vector2(local.x - ref.x, local.y - ref.y);
    syncedLocal_ = local;
}

void RectTransform::OnTransformParentChanged() {
    Vector3 local = localPosition();
    bool localKept = local.x == syncedLocal_.x && local.y == syncedLocal_.y;
    if (localKept) {
        // Moved without keeping its world pose: the anchoring holds inside the new parent.
        Sync(true);
    } else {
        // Moved keeping its world pose: the anchored position is what it is now.
        Vector2 ref = AnchorReference();
        anchoredPosition_ = Vector2(local.x - ref.x, local.y - ref.y);
        syncedLocal_ = local;
        SyncChildren();
    }
}

void RectTransform::OnCreate() {
    // Loading and copying write the fields directly; the local position is made to agree with
    // them under whatever parent the element now has.
    Sync(true);
}

void RectTransform::Fields(FieldVisitor& v) {
    Transform::Fields(v);
    v("anchorMin", anchorMin_);
    v("anchorMax", anchorMax_);
    v("anchoredPosition", anchoredPosition_);
    v("sizeDelta", sizeDelta_);
    v("pivot", pivot_);
}

}  // namespace engine
