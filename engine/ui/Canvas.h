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

#include <span>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
std::span<const EnumEntry> EnumNamesOf(RenderMode);
std::span<const EnumEntry> EnumNamesOf(CanvasScaleMode);

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher orders are drawn on top and receive the pointer first.
    int sortingOrder = 0;
    // A nested canvas with this set sorts on its own instead of with its root.
    bool overrideSorting = false;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    float constantScaleFactor = 1.0f;
    Vector2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.0f;

    // The factor from reference units to screen pixels for the current screen.
    float scaleFactor() const;
    bool isRootCanvas() const;
    // The outermost canvas above this one (itself when it is the root).
    Canvas* rootCanvas() const;
    bool isScreenSpace() const { return renderMode != RenderMode::WorldSpace; }
    // Sorts on its own: a root canvas, or a nested one that overrides the sorting.
    bool sortsOnItsOwn() const { return isRootCanvas() || overrideSorting; }
    // The order this canvas is drawn with (a nested canvas without override takes its root's).
    int effectiveSortingOrder() const;

    // Places a screen-space root canvas over the screen. Cheap when nothing changed; the event
    // system and the raycast call it for every canvas before they look at rects.
    void Refresh();
    // Every live canvas that is enabled on an active object, in the order they were enabled.
    static void GetActiveCanvases(std::vector<Canvas*>& out);
    static void RefreshAll();

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override { Refresh(); }
    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
