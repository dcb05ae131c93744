#pragma once
// Canvas: the root of a tree of interface elements. A root canvas in screen space covers the
// whole screen: its RectTransform is sized to the screen divided by the scale factor and
// scaled by it, so that its elements are laid out in reference units and land in screen
// pixels. A nested canvas belongs to its root's tree unless it overrides the sorting order.
//
// Scale: ConstantPixelSize uses `constantScaleFactor`; ScaleWithScreenSize compares the screen
// with `referenceResolution` and blends the width and height ratios in log space by
// `matchWidthOrHeight` (0 = match width, 1 = match height), so that a match of 0.5 on a
// screen twice as wide and half as high keeps a scale of 1.
//
// Hit targets: a canvas that sorts on its own keeps the list of the graphics of its tree that
// can take the pointer, in drawing order, for the interface's hit test (UI::Raycast). The list
// is built again at the first hit test after the interface changed (an element enabled,
// disabled, added or destroyed, a hit-related setting changed, an object moved in the tree), so
// a frame with the pointer held only tests rectangles.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class Graphic;
class RectTransform;
class TouchFilter;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
std::span<const EnumEntry> EnumNamesOf(RenderMode);
std::span<const EnumEntry> EnumNamesOf(CanvasScaleMode);

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher orders are drawn on top and receive the pointer first.
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    float constantScaleFactor = 1.0f;
    Vector2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.0f;

    // A nested canvas with this set sorts on its own instead of with its root.
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool value);

    // The factor from reference units to screen pixels for the current screen.
    float scaleFactor() const;
    bool isRootCanvas() const;
    // The outermost canvas above this one (itself when it is the root).
    Canvas* rootCanvas() const;
    bool isScreenSpace() const { return renderMode != RenderMode::WorldSpace; }
    // Sorts on its own: a root canvas, or a nested one that overrides the sorting.
    bool sortsOnItsOwn() const { return isRootCanvas() || overrideSorting_; }
    // The order this canvas is drawn with (a nested canvas without override takes its root's).
    int effectiveSortingOrder() const;

    // Places a screen-space root canvas over the screen. Cheap when nothing changed; the event
    // system and the raycast call it for every canvas before they look at rects.
    void Refresh();
    // Every live canvas that is enabled on an active object, in the order they were enabled.
    static void GetActiveCanvases(std::vector<Canvas*>& out);
    static void RefreshAll();

    // ---- hit targets
    struct HitTarget {
        Ref<Graphic> graphic;
        RectTransform* rect = nullptr;
        // The first touch filter on the graphic's object, whether enabled or not.
        Ref<TouchFilter> filter;
        // The rect and the screen-to-local matrix as of the transform's world version: a
        // rect transform's every change, and its parents', gives it a new one.
        mutable std::uint64_t poseVersion = 0;
        mutable Matrix4x4 worldToLocal;
        mutable Rect localRect;
        bool ContainsScreenPoint(Vector2 point) const;
    };
    // The graphics of this canvas's own tree (without nested canvases that sort on their own)
    // that can take hits, in drawing order: the last one is on top.
    const std::vector<HitTarget>& hitTargets();
    // Whether this canvas sorts on its own, as of the last change of the interface.
    bool sortsOnItsOwnNow();
    // Interface elements call this when anything that decides what the pointer can hit changes
    // (enabled or disabled, a hit setting written); every canvas builds its list again.
    static void InterfaceChanged();

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override { Refresh(); }
    void Fields(FieldVisitor& v) override;

private:
    // Brings the cached root status, rect transform and hit targets up to date.
    void Update();
    void CollectHitTargets(const SceneObject* object);

    bool overrideSorting_ = false;
    std::uint64_t builtInterface_ = 0;
    std::uint64_t builtHierarchy_ = 0;
    bool root_ = true;
    RectTransform* rect_ = nullptr;
    std::vector<HitTarget> hitTargets_;
};

}  // namespace engine
