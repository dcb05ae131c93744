/*
 * Checks where horizontal, vertical and grid layout groups put their children, by comparing world
 * rectangles with positions worked out by hand. The fixture builds a group with three children of
 * known sizes, and a test sets the group's fields before layout runs. Most tests call
 * LayoutRebuild to get the result at once, while the last one steps frames to show that layout
 * also happens by itself. Since y grows upwards, children are placed downwards from the group's
 * top at y 400.
 */
#include "engine/ui/LayoutGroup.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

class LayoutGroupTest : public UIFixture {
protected:
    // A 400x300 group at (100, 100) with three children of 50x40, 60x40 and 70x40.
    template <class Group>
    Group* MakeGroup() {
        groupObject = Element("Group", {100, 100, 400, 300});
        auto* g = groupObject->AddComponent<Group>();
        // A test may call MakeGroup several times, so the list must hold only the newest group's
        // children.
        children.clear();
        float widths[] = {50, 60, 70};
        // The children start at the origin, outside the group's rectangle, so a correct position
        // can only come from the layout.
        for (float w : widths) children.push_back(Rt(Element("Child", {0, 0, w, 40}, groupObject->transform())));
        return g;
    }
    std::vector<Rect> Placed() {
        std::vector<Rect> out;
        for (RectTransform* c : children) out.push_back(c->worldRect());
        return out;
    }
    void ExpectPlaced(const std::vector<Rect>& expected) {
        std::vector<Rect> actual = Placed();
        // A failed ASSERT leaves only this helper, not the calling test. It is here to keep the
        // loop from reading past the end of the shorter list.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectRect(actual[i], expected[i]);
        }
    }

    SceneObject* groupObject = nullptr;
    std::vector<RectTransform*> children;
};

TEST_F(LayoutGroupTest, HorizontalGroupPlacesChildrenInARowByPaddingSpacingAndAlignment) {
    struct Case {
        TextAnchor alignment;
        std::vector<Rect> expected;
    };
    // Group top at y 400; padding 10 left, 20 top, 30 right, 5 bottom; spacing 5; the row is
    // 190 wide in an inner width of 360 and 40 high in an inner height of 275.
    const Case cases[] = {
        {TextAnchor::UpperLeft, {{110, 340, 50, 40}, {165, 340, 60, 40}, {230, 340, 70, 40}}},
        {TextAnchor::MiddleCenter, {{195, 222.5f, 50, 40}, {250, 222.5f, 60, 40}, {315, 222.5f, 70, 40}}},
        {TextAnchor::LowerRight, {{280, 105, 50, 40}, {335, 105, 60, 40}, {400, 105, 70, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        auto* g = MakeGroup<HorizontalLayoutGroup>();
        // The order is left, right, top, bottom. For UpperLeft this puts the first child at x 100
        // + 10 and y 400 - 20 - 40 = 340. For MiddleCenter the spare 170 across and 235 up are
        // halved, which gives x 110 + 85 = 195 and y 105 + 117.5 = 222.5.
        g->padding = {10, 30, 20, 5};
        g->spacing = 5;
        g->childAlignment = c.alignment;
        LayoutRebuild(*Rt(groupObject));
        ExpectPlaced(c.expected);
        groupObject->SetActive(false);
    }
}

TEST_F(LayoutGroupTest, VerticalGroupControllingSizesStretchesAndSharesTheColumn) {
    auto* g = MakeGroup<VerticalLayoutGroup>();
    g->spacing = 10;
    g->childControlWidth = true;
    g->childControlHeight = true;
    LayoutRebuild(*Rt(groupObject));
    // 300 high less two gaps of 10: 280 shared by three.
    float h = 280.0f / 3.0f;
    // The children's own sizes no longer matter: each is 400 wide and about 93.33 high. Their
    // bottoms lie near 306.67, 203.33 and 100, so the last one ends exactly on the group's lower
    // edge.
    ExpectPlaced({{100, 400 - h, 400, h}, {100, 400 - 2 * h - 10, 400, h}, {100, 100, 400, h}});
}

TEST_F(LayoutGroupTest, GridFillsRowsOfCellsAndRespectsItsConstraint) {
    struct Case {
        const char* name;
        GridConstraint constraint;
        GridAxis axis;
        std::vector<Rect> expected;
    };
    // Cells of 100x50 with spacing 20x10 from the top left (y 400); 3 fit across 400 pixels.
    const Case cases[] = {
        {"flexible rows", GridConstraint::Flexible, GridAxis::Horizontal,
         {{100, 350, 100, 50}, {220, 350, 100, 50}, {340, 350, 100, 50}}},
        {"two columns", GridConstraint::FixedColumnCount, GridAxis::Horizontal,
         {{100, 350, 100, 50}, {220, 350, 100, 50}, {100, 290, 100, 50}}},
        {"columns first, two rows", GridConstraint::FixedRowCount, GridAxis::Vertical,
         {{100, 350, 100, 50}, {100, 290, 100, 50}, {220, 350, 100, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* g = MakeGroup<GridLayoutGroup>();
        g->cellSize = {100, 50};
        g->spacing = {20, 10};
        g->constraint = c.constraint;
        // The count is set in every case, but Flexible ignores it: three cells need 340 of the 400
        // units and stay in one row. With a fixed count of 2 the third cell wraps, to y 350 - 10 -
        // 50 = 290 for columns, or to x 100 + 100 + 20 = 220 for rows.
        g->constraintCount = 2;
        g->startAxis = c.axis;
        LayoutRebuild(*Rt(groupObject));
        ExpectPlaced(c.expected);
        groupObject->SetActive(false);
    }
}

TEST_F(LayoutGroupTest, LayoutRunsAtTheEndOfTheFrameAndSkipsInactiveAndIgnoredChildren) {
    auto* g = MakeGroup<HorizontalLayoutGroup>();
    g->spacing = 10;
    children[0]->sceneObject()->SetActive(false);
    children[1]->sceneObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
    // The rectangle is taken before the frame runs, as the layout must leave this child where it
    // was.
    Rect ignoredBefore = children[1]->worldRect();
    engine.Step(1.0f / 60);
    // The two skipped children take neither room nor spacing, so the third starts at the group's
    // left edge.
    ExpectRect(children[2]->worldRect(), {100, 360, 70, 40});
    ExpectRect(children[1]->worldRect(), ignoredBefore);

    // A row added during play is placed by the next frame's end.
    RectTransform* added = Rt(Element("Added", {0, 0, 30, 40}, groupObject->transform()));
    engine.Step(1.0f / 60);
    // The new child follows the one visible sibling: 100 + 70 + 10 = 180.
    ExpectRect(added->worldRect(), {180, 360, 30, 40});
}

}  // namespace
}  // namespace engine::testing
