/*
 * Fits root canvases to the screen and keeps, per canvas, a list of the graphics that can be hit.
 * Enabling puts a canvas on a shared active list, which RefreshAll walks, and disabling takes it
 * off. Cached state hangs on two counters, the shared interface version and the scene's hierarchy
 * version: Update rebuilds when either differs from the value it last saw. Code that changes what
 * can be hit must therefore call InterfaceChanged, or the old lists stay in use.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Debug.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TouchFilter.h"

// Makes the class creatable by name, as "engine::Canvas" or "engine.Canvas", and lets searches for
// components find it.
ENGINE_REGISTER(engine::Canvas, engine::Component);

namespace engine {

// The numbers must follow the enumerators' declaration order. The table is static because the
// returned span only points to it.
std::span<const EnumEntry> EnumNamesOf(RenderMode) {
    static constexpr EnumEntry names[] = {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(CanvasScaleMode) {
    static constexpr EnumEntry names[] = {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}};
    return names;
}

namespace {

// Holds canvases in the order they were enabled. An entry can outlive its canvas, so users drop
// empty references first.
std::vector<Ref<Canvas>>& ActiveList() {
    static std::vector<Ref<Canvas>> list;
    return list;
}

// Starts above every canvas's "never built" 0.
std::uint64_t interfaceVersion = 1;

Vector2 ScreenSize() {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

}  // namespace

// The result is always above zero for ordinary sizes, which matters because Refresh divides by it.
// For a 1080 by 1920 reference and a 2160 by 1920 screen, the logs are 1 and 0: match 0 gives 2,
// match 1 gives 1, and match 0.5 gives 2 to the power 0.5, about 1.41.
float Canvas::scaleFactor() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) {
        // The comparison turns away zero, negatives and NaN; isfinite turns away infinity.
        return constantScaleFactor > 0.0f && std::isfinite(constantScaleFactor) ? constantScaleFactor : 1.0f;
    }
    Vector2 screen = ScreenSize();
    // A reference or a screen without area has no meaningful ratio; scale 1 keeps the layout
    // finite instead of dividing by zero.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f)
        return 1.0f;
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    float match = Mathf::Clamp01(matchWidthOrHeight);
    return std::exp2(Mathf::LerpUnclamped(logWidth, logHeight, match));
}

// Looks at ancestors only, without asking whether their canvases are enabled. A canvas with no
// scene object counts as a root.
bool Canvas::isRootCanvas() const {
    const SceneObject* o = sceneObject();
    for (const SceneObject* p = o ? o->parent() : nullptr; p; p = p->parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    const SceneObject* o = sceneObject();
    // Does not stop at the first canvas found, so the last and outermost one wins.
    for (const SceneObject* p = o ? o->parent() : nullptr; p; p = p->parent())
        if (Canvas* c = p->GetComponent<Canvas>()) root = c;
    return root;
}

// The nearest ancestor that sorts on its own decides, which need not be the root: under a root of
// order 5 and an overriding canvas of order 10, a plain nested canvas gets 10.
int Canvas::effectiveSortingOrder() const {
    if (sortsOnItsOwn()) return sortingOrder;
    const SceneObject* o = sceneObject();
    for (const SceneObject* p = o ? o->parent() : nullptr; p; p = p->parent()) {
        Canvas* c = p->GetComponent<Canvas>();
        if (c && c->sortsOnItsOwn()) return c->sortingOrder;
    }
    return sortingOrder;
}

void Canvas::SetOverrideSorting(bool value) {
    if (overrideSorting_ == value) return;
    overrideSorting_ = value;
    InterfaceChanged();
}

// One counter serves all canvases, so a single change makes each of them rebuild at its next
// Update. Setters return early on equal values to avoid that cost.
void Canvas::InterfaceChanged() { ++interfaceVersion; }

void Canvas::Update() {
    const std::uint64_t hierarchy = SceneObject::hierarchyVersion();
    if (builtInterface_ == interfaceVersion && builtHierarchy_ == hierarchy) return;
    builtInterface_ = interfaceVersion;
    builtHierarchy_ = hierarchy;
    // Must come before the collection test below, which reads it.
    root_ = isRootCanvas();
    rect_ = dynamic_cast<RectTransform*>(transform());
    hitTargets_.clear();
    // A nested canvas without override keeps an empty list, because its graphics are collected by
    // the canvas it sorts with.
    if (sceneObject() && (root_ || overrideSorting_)) CollectHitTargets(sceneObject());
}

// The hit test's walk of old, done once per change: depth first in hierarchy order, leaving
// out inactive subtrees and nested canvases that sort on their own.
void Canvas::CollectHitTargets(const SceneObject* object) {
    if (!object->activeInHierarchy()) return;
    // The walk starts at this canvas's own object, so without the test against this it would end
    // at once.
    if (Canvas* c = object->GetComponent<Canvas>(); c && c != this && c->sortsOnItsOwn()) return;
    TouchFilter* filter = object->GetComponent<TouchFilter>();
    // An object's graphics go in before its children's, which places the children later in the
    // list and so on top.
    for (std::size_t i = 0; i < object->componentCount(); ++i) {
        auto* g = dynamic_cast<Graphic*>(object->GetComponentAt(i));
        if (!g || !g->IsRaycastable()) continue;
        HitTarget target;
        target.graphic = g;
        target.rect = g->rectTransform();
        target.filter = filter;
        hitTargets_.push_back(target);
    }
    for (std::size_t i = 0; i < object->childCount(); ++i) CollectHitTargets(object->GetChild(i));
}

// Recomputes the matrix and rect only when the world version moved. All four edges count as
// inside: with a local x range of 0 to 100, both 0 and 100 hit.
bool Canvas::HitTarget::ContainsScreenPoint(Vector2 point) const {
    // RectTransform::ContainsScreenPoint's test, with its matrix and rect kept between frames.
    if (const std::uint64_t v = rect->worldVersion(); v != poseVersion) {
        poseVersion = v;
        worldToLocal = rect->worldToLocalMatrix();
        localRect = rect->rect();
    }
    Vector3 local = worldToLocal.MultiplyPoint3x4({point.x, point.y, 0.0f});
    return local.x >= localRect.xMin() && local.x <= localRect.xMax() && local.y >= localRect.yMin() &&
           local.y <= localRect.yMax();
}

// The reference stays valid, but a later Update of this canvas may replace the contents, including
// the plain rect pointers.
const std::vector<Canvas::HitTarget>& Canvas::hitTargets() {
    Update();
    return hitTargets_;
}

bool Canvas::sortsOnItsOwnNow() {
    Update();
    return root_ || overrideSorting_;
}

// Size times scale gives back the screen: at 2160 by 3840 with scale 2, the size is 1080 by 1920
// and the centre is (1080, 1920). World-space and nested canvases keep their own placement.
void Canvas::Refresh() {
    if (!isScreenSpace()) return;
    Update();
    if (!root_) return;
    RectTransform* rt = rect_;
    // Null when the object has a plain Transform, which OnEnabled warns about for screen-space
    // roots.
    if (!rt) return;
    Vector2 screen = ScreenSize();
    float scale = scaleFactor();
    Vector2 size = screen / scale;
    Vector2 center = screen / 2.0f;
    // Only what changed is written, so that a steady screen costs no layout work per frame.
    if (rt->anchorMin() != Vector2::zero() || rt->anchorMax() != Vector2::zero())
        rt->SetAnchors(Vector2::zero(), Vector2::zero());
    if (rt->pivot() != Vector2(0.5f, 0.5f)) rt->SetPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    if (rt->localScale() != Vector3(scale, scale, scale)) rt->SetLocalScale({scale, scale, scale});
    if (rt->localRotation() != Quaternion::identity()) rt->SetLocalRotation(Quaternion::identity());
    if (rt->anchoredPosition() != center || rt->localPosition().z != 0.0f) {
        rt->SetAnchoredPosition(center);
        // Read again after the anchored position is written, so that clearing z keeps the new x
        // and y.
        Vector3 local = rt->localPosition();
        if (local.z != 0.0f) rt->SetLocalPosition({local.x, local.y, 0.0f});
    }
}

// Appends to out without clearing it. Dead references are removed first because the loop
// dereferences each one.
void Canvas::GetActiveCanvases(std::vector<Canvas*>& out) {
    auto& list = ActiveList();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Canvas>& c) { return !c; }), list.end());
    for (const Ref<Canvas>& c : list)
        if (c->isActiveAndEnabled()) out.push_back(c.Get());
}

// Works on a copy, so a change to the active list during a Refresh cannot upset the loop.
void Canvas::RefreshAll() {
    std::vector<Canvas*> canvases;
    GetActiveCanvases(canvases);
    for (Canvas* c : canvases) c->Refresh();
}

// The version is raised before Refresh, so its Update works from fresh state and the canvas is
// laid out at once rather than at the next frame.
void Canvas::OnEnabled() {
    InterfaceChanged();
    if (!dynamic_cast<RectTransform*>(transform()) && isRootCanvas() && isScreenSpace()) {
        Debug::LogWarning("Canvas on \"" + sceneObject()->name +
                          "\" has a plain Transform; create its object with a RectTransform to lay it out");
    }
    ActiveList().emplace_back(this);
    Refresh();
}

void Canvas::OnDisabled() {
    InterfaceChanged();
    auto& list = ActiveList();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<Canvas>& c) { return !c || c == this; }),
               list.end());
}

void Canvas::Fields(FieldVisitor& v) {
    // A visit may write any field.
    InterfaceChanged();
    Component::Fields(v);
    v("renderMode", renderMode);
    v("sortingOrder", sortingOrder);
    // Reaches the field without SetOverrideSorting, so the call at the top stands in for the
    // setter's notice.
    v("overrideSorting", overrideSorting_);
    v("scaleMode", scaleMode);
    v("constantScaleFactor", constantScaleFactor);
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
}

}  // namespace engine
