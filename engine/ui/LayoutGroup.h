#pragma once
// Layout groups: components that place the active children of their element.
//
// Sections:
//   1. LayoutElement (a child's wishes: left out of layout, preferred size)
//   2. LayoutGroup base (padding, alignment, when layout runs)
//   3. HorizontalLayoutGroup / VerticalLayoutGroup
//   4. GridLayoutGroup
//   5. LayoutRebuild
//
// Children are placed by their top-left corner inside the group's rect less its padding; a
// placed child is anchored to the group's top left. The block of children is aligned in the
// free space by `childAlignment`. Layout runs for every enabled group at the end of each frame
// (parents before children) and on demand through LayoutRebuild, so a test or a screen that
// has just added rows can read their places at once.

#include <span>

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class RectTransform;

// ---- 1. LayoutElement

class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    // Used where a group sizes its children; negative: no preference.
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;

    void Fields(FieldVisitor& v) override;
};

// ---- 2. LayoutGroup

struct LayoutPadding {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    void Fields(FieldVisitor& v) {
        v("left", left);
        v("right", right);
        v("top", top);
        v("bottom", bottom);
    }
};

class LayoutGroup : public Component {
public:
    LayoutPadding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children now.
    virtual void SetLayout() = 0;

    void OnEnabled() override;
    void Fields(FieldVisitor& v) override;

protected:
    // The children that take part: active, and not marked to be left out.
    void CollectChildren(std::vector<RectTransform*>& out) const;
    // Puts a child's top-left corner at `topLeft` (measured right and down from the group's
    // top-left corner) with the given size.
    void Place(RectTransform& child, Vector2 topLeft, Vector2 size) const;
    // The group's rect less padding.
    Vector2 InnerSize() const;
};

// ---- 3. HorizontalLayoutGroup / VerticalLayoutGroup

class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    // When set, the group sizes its children along that axis: across the line they fill the
    // inner size; along the line they share it (less spacing), or take their preferred size.
    bool childControlWidth = false;
    bool childControlHeight = false;

    void SetLayout() override;
    void Fields(FieldVisitor& v) override;

protected:
    explicit LinearLayoutGroup(int axis) : axis_(axis) {}

private:
    int axis_;  // 0: a row, 1: a column
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(0) {}
};

class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(1) {}
};

// ---- 4. GridLayoutGroup

enum class GridAxis { Horizontal, Vertical };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };
std::span<const EnumEntry> EnumNamesOf(GridAxis);
std::span<const EnumEntry> EnumNamesOf(GridConstraint);

// Cells of `cellSize` from the top left, filling rows first (Horizontal) or columns first
// (Vertical). Flexible fits as many cells across as the inner width (or height) allows, at
// least one.
class GridLayoutGroup : public LayoutGroup {
public:
    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing;
    GridAxis startAxis = GridAxis::Horizontal;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void SetLayout() override;
    void Fields(FieldVisitor& v) override;
};

// ---- 5. LayoutRebuild

// Lays out every enabled group at or below `root` now, parents first.
void LayoutRebuild(RectTransform& root);
// Every enabled group (the end-of-frame pass).
void LayoutRebuildAll();

}  // namespace engine
