/*
 * Scrolls by moving the content's anchored position, with all measuring done in the viewport's
 * space. Drags and SetNormalizedPosition both end in ScrollBy, which drops the locked axes, moves
 * the content, has Clamp pull it back within bounds and then reports a changed position. No scroll
 * offset is stored: normalizedPosition is worked out from the two rects on each call.
 */
#include "engine/ui/UIScrollView.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/RectTransform.h"

ENGINE_REGISTER(engine::UIScrollView, engine::Component, engine::IBeginDragHandler, engine::IDragHandler,
                engine::IEndDragHandler);

namespace engine {

RectTransform* UIScrollView::View() const {
    if (RectTransform* v = viewport.Get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

bool UIScrollView::Bounds(Rect& contentRect, Rect& viewRect) const {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return false;
    // All four corners go through the viewport's space, so a rotated or scaled content is measured
    // by the box that encloses it there.
    auto corners = c->GetWorldCorners();
    Vector2 lo(Mathf::Infinity, Mathf::Infinity);
    Vector2 hi(Mathf::NegativeInfinity, Mathf::NegativeInfinity);
    for (const Vector3& w : corners) {
        Vector3 p = v->InverseTransformPoint(w);
        lo = Vector2::Min(lo, Vector2(p.x, p.y));
        hi = Vector2::Max(hi, Vector2(p.x, p.y));
    }
    contentRect = Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
    viewRect = v->rect();
    return true;
}

Vector2 UIScrollView::normalizedPosition() const {
    Rect cr, vr;
    if (!Bounds(cr, vr)) return Vector2::zero();
    Vector2 out;
    for (int axis = 0; axis < 2; ++axis) {
        // With a view from 0 to 100 and a content from -50 to 250, hidden is 200 and the position
        // (0 + 50) / 200 = 0.25.
        float hidden = cr.size()[axis] - vr.size()[axis];
        // A content no larger than the view has nowhere to scroll: it reads as its start.
        out[axis] = hidden > 0.0f ? Mathf::Clamp01((vr.min()[axis] - cr.min()[axis]) / hidden) : 0.0f;
    }
    return out;
}

void UIScrollView::SetNormalizedPosition(Vector2 position) {
    Rect cr, vr;
    if (!Bounds(cr, vr)) return;
    Vector2 delta;
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = cr.size()[axis] - vr.size()[axis];
        if (hidden <= 0.0f) continue;
        // The inverse of normalizedPosition: for 0.75 with that view and content, wantMin is -150
        // and delta -100. An axis with nothing hidden keeps a delta of 0.
        float wantMin = vr.min()[axis] - Mathf::Clamp01(position[axis]) * hidden;
        delta[axis] = wantMin - cr.min()[axis];
    }
    ScrollBy(delta);
}

void UIScrollView::ScrollBy(Vector2 delta) {
    RectTransform* c = content.Get();
    if (!c) return;
    if (!horizontal) delta.x = 0.0f;
    if (!vertical) delta.y = 0.0f;
    Vector2 before = normalizedPosition();
    // The delta is in the viewport's space; the content's anchored position is in its parent's.
    Vector3 world = View()->TransformVector({delta.x, delta.y, 0.0f});
    Vector3 inParent = c->parent() ? c->parent()->InverseTransformVector(world) : world;
    c->SetAnchoredPosition(c->anchoredPosition() + Vector2(inParent.x, inParent.y));
    Clamp();
    Vector2 after = normalizedPosition();
    // Compared after Clamp, so a drag against an edge that is undone in full raises nothing.
    if (after != before) onValueChanged.Invoke(after);
}

void UIScrollView::Clamp() {
    RectTransform* c = content.Get();
    Rect cr, vr;
    if (!c || !Bounds(cr, vr)) return;
    Vector2 fix;
    for (int axis = 0; axis < 2; ++axis) {
        if (cr.size()[axis] <= vr.size()[axis]) {
            // Too small to scroll: the start edges line up (left, or top for vertical lists).
            fix[axis] = axis == 0 ? vr.min()[axis] - cr.min()[axis] : vr.max()[axis] - cr.max()[axis];
        } else if (cr.min()[axis] > vr.min()[axis]) {
            // A gap at the low edge: content from 20 to 320 in a view from 0 to 100 moves by -20.
            // A content larger than the view can't leave gaps at both edges, so one correction per
            // axis is enough.
            fix[axis] = vr.min()[axis] - cr.min()[axis];
        } else if (cr.max()[axis] < vr.max()[axis]) {
            fix[axis] = vr.max()[axis] - cr.max()[axis];
        }
    }
    if (fix == Vector2::zero()) return;
    Vector3 world = View()->TransformVector({fix.x, fix.y, 0.0f});
    Vector3 inParent = c->parent() ? c->parent()->InverseTransformVector(world) : world;
    c->SetAnchoredPosition(c->anchoredPosition() + Vector2(inParent.x, inParent.y));
}

void UIScrollView::OnBeginDrag(PointerEventData&) {
    // OnDrag acts only after this, so a drag begun while disabled stays ignored, and one cut off
    // by OnDisabled does not resume.
    if (isActiveAndEnabled()) dragging_ = true;
}

void UIScrollView::OnDrag(PointerEventData& data) {
    if (!dragging_ || !View()) return;
    // Screen pixels into the viewport's units.
    Vector3 local = View()->InverseTransformVector({data.delta.x, data.delta.y, 0.0f});
    ScrollBy({local.x, local.y});
}

void UIScrollView::OnEndDrag(PointerEventData&) { dragging_ = false; }

void UIScrollView::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("content", content);
    v("viewport", viewport);
    v("horizontal", horizontal);
    v("vertical", vertical);
}

}  // namespace engine
