/*
 * Works out where layout groups put their children and writes the result to the children's
 * RectTransforms. The first group enabled adds an end-of-frame hook that runs LayoutRebuildAll,
 * while LayoutRebuild covers one subtree on demand. Both go through RunGroups, which sorts by
 * depth and calls SetLayout. The row, column and grid layouts each collect the children, measure
 * the inner size, compute offsets from the top left and pass them to Place.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/loop/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/RectTransform.h"

ENGINE_REGISTER(engine::LayoutElement, engine::Component);
ENGINE_REGISTER(engine::LayoutGroup, engine::Component);
ENGINE_REGISTER(engine::LinearLayoutGroup, engine::LayoutGroup);
ENGINE_REGISTER(engine::HorizontalLayoutGroup, engine::LinearLayoutGroup);
ENGINE_REGISTER(engine::VerticalLayoutGroup, engine::LinearLayoutGroup);
ENGINE_REGISTER(engine::GridLayoutGroup, engine::LayoutGroup);

namespace engine {

std::span<const EnumEntry> EnumNamesOf(GridAxis) {
    static constexpr EnumEntry names[] = {{"Horizontal", 0}, {"Vertical", 1}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(GridConstraint) {
    static constexpr EnumEntry names[] = {{"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2}};
    return names;
}

namespace {

// Holds groups that have been enabled at some time. Disabling does not remove an entry; RunGroups
// skips it instead.
std::vector<Ref<LayoutGroup>>& Groups() {
    static std::vector<Ref<LayoutGroup>> list;
    return list;
}

int Depth(const SceneObject* o) {
    int d = 0;
    for (const SceneObject* p = o->parent(); p; p = p->parent()) ++d;
    return d;
}

// Runs the groups in `list` that are enabled, parents before children.
void RunGroups(std::vector<LayoutGroup*>& list) {
    // A parent's layout can resize a child that is itself a group, so the child must run later or
    // it would work from its old size. The stable sort keeps groups of equal depth in their listed
    // order.
    std::stable_sort(list.begin(), list.end(), [](const LayoutGroup* a, const LayoutGroup* b) {
        return Depth(a->sceneObject()) < Depth(b->sceneObject());
    });
    for (LayoutGroup* g : list) {
        Ref<LayoutGroup> keep(g);
        if (keep && keep->isActiveAndEnabled()) keep->SetLayout();
    }
}

}  // namespace

// ---- 1. LayoutElement

void LayoutElement::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("ignoreLayout", ignoreLayout);
    v("preferredWidth", preferredWidth);
    v("preferredHeight", preferredHeight);
}

// ---- 2. LayoutGroup

void LayoutGroup::OnEnabled() {
    // The initialiser of a local static runs once, so later groups do not add the hook again.
    static const bool hooked = [] {
        // Kept for the life of the process, like the hook list itself.
        Engine::EndOfFrameHooks().Add([] { LayoutRebuildAll(); });
        return true;
    }();
    (void)hooked;
    auto& list = Groups();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<LayoutGroup>& g) { return !g; }), list.end());
    // A group that is enabled again still has its entry; a second one would lay it out twice per
    // pass.
    for (const Ref<LayoutGroup>& g : list)
        if (g == this) return;
    list.emplace_back(this);
}

void LayoutGroup::CollectChildren(std::vector<RectTransform*>& out) const {
    const SceneObject* o = sceneObject();
    if (!o) return;
    for (std::size_t i = 0; i < o->childCount(); ++i) {
        SceneObject* child = o->GetChild(i);
        if (!child->activeSelf()) continue;
        // A child with a plain Transform has no rectangle to place and is passed over.
        auto* rt = dynamic_cast<RectTransform*>(child->transform());
        if (!rt) continue;
        LayoutElement* e = child->GetComponent<LayoutElement>();
        if (e && e->enabled() && e->ignoreLayout) continue;
        out.push_back(rt);
    }
}

Vector2 LayoutGroup::InnerSize() const {
    auto* rt = dynamic_cast<const RectTransform*>(transform());
    if (!rt) return Vector2::zero();
    // Padding wider than the rect gives a negative size: width 50 with 30 on both sides gives -10.
    // The linear layout clamps child sizes derived from it to zero.
    Vector2 size = rt->rect().size();
    return {size.x - static_cast<float>(padding.left + padding.right),
            size.y - static_cast<float>(padding.top + padding.bottom)};
}

void LayoutGroup::Place(RectTransform& child, Vector2 topLeft, Vector2 size) const {
    // Anchored at the group's top left, so the place holds while the group keeps its size.
    Vector2 corner(static_cast<float>(padding.left) + topLeft.x, static_cast<float>(padding.top) + topLeft.y);
    Vector2 pivot = child.pivot();
    // Both anchors meet in one point, so the size delta is given as the full size.
    child.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    child.SetSizeDelta(size);
    // The position is that of the pivot, and y points up while topLeft.y runs down. Without
    // padding, topLeft (10, 20), size (100, 40) and a pivot of (0.5, 0.5) give (60, -40).
    child.SetAnchoredPosition({corner.x + pivot.x * size.x, -corner.y - (1.0f - pivot.y) * size.y});
}

void LayoutGroup::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("padding", padding);
    v("childAlignment", childAlignment);
}

// ---- 3. HorizontalLayoutGroup / VerticalLayoutGroup

void LinearLayoutGroup::SetLayout() {
    std::vector<RectTransform*> children;
    CollectChildren(children);
    if (children.empty()) return;
    // Indexes into Vector2, 0 for x and 1 for y, so the same code lays out rows and columns.
    const int main = axis_;
    const int cross = 1 - axis_;
    Vector2 inner = InnerSize();
    Vector2 align = AlignmentFraction(childAlignment);
    bool controlMain = main == 0 ? childControlWidth : childControlHeight;
    bool controlCross = cross == 0 ? childControlWidth : childControlHeight;
    float n = static_cast<float>(children.size());
    // An equal part for each child after the gaps: inner size 320, spacing 10 and three children
    // give (320 - 20) / 3 = 100. Preferred sizes do not change it, so if one child prefers 50 the
    // other two still get 100.
    float share = (inner[main] - spacing * (n - 1.0f)) / n;

    std::vector<Vector2> sizes;
    sizes.reserve(children.size());
    float total = 0.0f;
    for (RectTransform* c : children) {
        Vector2 size = c->rect().size();
        if (controlMain) {
            LayoutElement* e = c->sceneObject()->GetComponent<LayoutElement>();
            // Any negative value means no preference, while a preferred size of 0 is taken as it
            // stands.
            float preferred = e && e->enabled() ? (main == 0 ? e->preferredWidth : e->preferredHeight) : -1.0f;
            size[main] = preferred >= 0.0f ? preferred : Mathf::Max(share, 0.0f);
        }
        if (controlCross) size[cross] = Mathf::Max(inner[cross], 0.0f);
        sizes.push_back(size);
        total += size[main];
    }
    total += spacing * (n - 1.0f);

    // The free space times the alignment fraction is where the first child starts: 320 inner, 270
    // used and a fraction of 0.5 give 25. Children that overflow make the free space negative, so
    // any fraction above 0 starts them before the inner edge.
    float at = (inner[main] - total) * align[main];
    for (std::size_t i = 0; i < children.size(); ++i) {
        Vector2 topLeft;
        topLeft[main] = at;
        topLeft[cross] = (inner[cross] - sizes[i][cross]) * align[cross];
        Place(*children[i], topLeft, sizes[i]);
        at += sizes[i][main] + spacing;
    }
}

void LinearLayoutGroup::Fields(FieldVisitor& v) {
    LayoutGroup::Fields(v);
    v("spacing", spacing);
    v("childControlWidth", childControlWidth);
    v("childControlHeight", childControlHeight);
}

// ---- 4. GridLayoutGroup

void GridLayoutGroup::SetLayout() {
    std::vector<RectTransform*> children;
    CollectChildren(children);
    if (children.empty()) return;
    const int n = static_cast<int>(children.size());
    Vector2 inner = InnerSize();
    Vector2 align = AlignmentFraction(childAlignment);

    // How many cells fit along an axis (at least one, whatever the sizes).
    auto fits = [&](int axis) {
        float step = cellSize[axis] + spacing[axis];
        // Such a step cannot limit the count, so all the children go on one line.
        if (step <= 0.0f || !std::isfinite(step)) return n;
        // A line of cells has one gap fewer than cells, so one spacing is added before dividing:
        // inner 320, cell 100 and gap 10 give 330 / 110 = 3. The small extra keeps rounding from
        // losing a cell on an exact fit.
        float count = std::floor((inner[axis] + spacing[axis] + 0.001f) / step);
        // The cap at n comes before the cast, so a huge count never leaves the range of int.
        return count >= 1.0f ? static_cast<int>(Mathf::Min(count, static_cast<float>(n))) : 1;
    };
    int columns = 1;
    int rows = 1;
    // Used as a divisor below, so zero and negative settings become 1.
    int count = Mathf::Max(constraintCount, 1);
    if (constraint == GridConstraint::FixedColumnCount) {
        columns = Mathf::Min(count, n);
        // Division rounded up: 7 children in 3 columns give 9 / 3 = 3 rows.
        rows = (n + count - 1) / count;
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = Mathf::Min(count, n);
        columns = (n + count - 1) / count;
    } else if (startAxis == GridAxis::Horizontal) {
        columns = fits(0);
        rows = (n + columns - 1) / columns;
    } else {
        rows = fits(1);
        columns = (n + rows - 1) / rows;
    }

    Vector2 block(static_cast<float>(columns) * cellSize.x + static_cast<float>(columns - 1) * spacing.x,
                  static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y);
    // The block is aligned as a whole, so a last row or column that is only partly filled still
    // begins at the block's edge.
    Vector2 start((inner.x - block.x) * align.x, (inner.y - block.y) * align.y);
    for (int i = 0; i < n; ++i) {
        // For i = 5, filling rows with 3 columns gives column 2, row 1; filling columns with 3
        // rows gives column 1, row 2.
        int column = startAxis == GridAxis::Horizontal ? i % columns : i / rows;
        int row = startAxis == GridAxis::Horizontal ? i / columns : i % rows;
        Vector2 topLeft(start.x + static_cast<float>(column) * (cellSize.x + spacing.x),
                        start.y + static_cast<float>(row) * (cellSize.y + spacing.y));
        Place(*children[static_cast<std::size_t>(i)], topLeft, cellSize);
    }
}

void GridLayoutGroup::Fields(FieldVisitor& v) {
    LayoutGroup::Fields(v);
    v("cellSize", cellSize);
    v("spacing", spacing);
    v("startAxis", startAxis);
    v("constraint", constraint);
    v("constraintCount", constraintCount);
}

// ---- 5. LayoutRebuild

void LayoutRebuild(RectTransform& root) {
    std::vector<LayoutGroup*> list;
    if (SceneObject* o = root.sceneObject()) o->GetComponentsInChildren(list);
    RunGroups(list);
}

void LayoutRebuildAll() {
    // The pass sorts its own list, which leaves the registration order alone.
    std::vector<LayoutGroup*> list;
    for (const Ref<LayoutGroup>& g : Groups())
        if (g) list.push_back(g.Get());
    RunGroups(list);
}

}  // namespace engine
