/*
 * Builds elements under a fixed panel or the canvas, sets their layout values and compares the
 * resulting world rects with hand-computed pixels. The fixture's canvas has scale 1, so layout
 * units and screen pixels are the same and y grows upwards. Each test changes one input after
 * placement (offsets, parent size, world position, parent) or brings elements in by copying or
 * loading, then reads the rect straight back without an explicit layout call. The expected numbers
 * depend on the panel's corner at (100, 50), so moving the panel invalidates most of them.
 */
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "engine/resources/SceneFile.h"
#include "engine/scene/Objects.h"
#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

class RectTransformTest : public UIFixture {
protected:
    // Element pins the panel's anchors and pivot to the lower left, so a later SetSizeDelta grows
    // it right and up while (100, 50) stays put.
    RectTransformTest() { panel = Element("Panel", {100, 50, 400, 200}); }
    SceneObject* panel;
};

// One set of layout inputs and the rect they must give. The cases are filled by position, so the
// field order matters; expected is x, y, width, height in screen pixels.
struct LayoutCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect expected;
};

// The size is the anchor span plus sizeDelta, and the pivot lands on the anchor point plus
// anchoredPosition. For "stretched, inset" the span is 400x200, so the size is 380x180; the pivot
// sits at the panel's centre (300, 150), which puts the lower left at (300 - 190, 150 - 90) =
// (110, 60).
TEST_F(RectTransformTest, AnchorsPivotAndSizeGiveTheWorldRect) {
    // The panel covers (100, 50) to (500, 250) on the screen.
    const LayoutCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {250, 125, 100, 50}},
        {"lower left", {0, 0}, {0, 0}, {0, 0}, {40, 20}, {10, 5}, {110, 55, 40, 20}},
        {"upper right", {1, 1}, {1, 1}, {1, 1}, {50, 30}, {-10, -10}, {440, 210, 50, 30}},
        {"stretched, inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {110, 60, 380, 180}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 0}, {100, 50, 400, 30}},
        {"pivot off centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 1}, {80, 40}, {0, 0}, {280, 110, 80, 40}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new child, so no value set by an earlier case can leak into the next.
        RectTransform* rt = Rt(UI::CreateElement(c.name, panel->transform()));
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);
        ExpectRect(rt->worldRect(), c.expected);
        // The plain Transform agrees: the pivot's world position.
        Vector3 p = rt->position();
        // For "pivot off centre" this gives 280 + 0.25 * 80 = 300 and 110 + 1 * 40 = 150, the
        // panel's centre, because the anchored position is zero.
        EXPECT_NEAR(p.x, c.expected.x + c.pivot.x * c.expected.width, 1e-3f);
        EXPECT_NEAR(p.y, c.expected.y + c.pivot.y * c.expected.height, 1e-3f);
    }
}

TEST_F(RectTransformTest, OffsetsAreTheCornersAgainstTheAnchors) {
    RectTransform* rt = Rt(UI::CreateElement("Fill", panel->transform()));
    rt->SetAnchors({0, 0}, {1, 1});
    // Each offset setter has to leave the opposite corner alone. If SetOffsetMax shifted the lower
    // left, offsetMin would no longer read (10, 10) below.
    rt->SetOffsetMin({10, 10});
    rt->SetOffsetMax({-10, -10});
    ExpectRect(rt->worldRect(), {110, 60, 380, 180});
    // sizeDelta is offsetMax minus offsetMin: -10 - 10 = -20 on each axis, which turns the 400x200
    // span into 380x180.
    EXPECT_EQ(rt->sizeDelta(), Vector2(-20, -20));
    EXPECT_EQ(rt->offsetMin(), Vector2(10, 10));
    EXPECT_EQ(rt->offsetMax(), Vector2(-10, -10));
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentsRect) {
    RectTransform* stretched = Rt(UI::CreateElement("Stretched", panel->transform()));
    stretched->SetAnchors({0, 0}, {1, 1});
    stretched->SetSizeDelta({0, 0});
    RectTransform* corner = Rt(UI::CreateElement("Corner", panel->transform()));
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetPivot({1, 1});
    corner->SetSizeDelta({10, 10});

    // The children are already laid out when the panel grows, so their rects must be derived from
    // its new size. Its upper-right corner moves from (500, 250) to (700, 350).
    Rt(panel)->SetSizeDelta({600, 300});
    ExpectRect(stretched->worldRect(), {100, 50, 600, 300});
    // The pivot is the child's own upper right, so its lower left is (700 - 10, 350 - 10).
    ExpectRect(corner->worldRect(), {690, 340, 10, 10});
}

TEST_F(RectTransformTest, PlacingByWorldPositionMovesTheAnchoredPosition) {
    RectTransform* rt = Rt(Element("Marker", {0, 0, 20, 20}));
    // The pivot is set before the position because a world position places the pivot. Centred on
    // (32, 900), a 20x20 rect starts at (22, 890).
    rt->SetPivot({0.5f, 0.5f});
    rt->SetPosition({32, 900, 0});
    ExpectRect(rt->worldRect(), {22, 890, 20, 20});
    // The canvas's lower-left anchor is the screen origin.
    EXPECT_EQ(rt->anchoredPosition(), Vector2(32, 900));
}

TEST_F(RectTransformTest, ReparentingKeepsTheWorldRectOrTheAnchoring) {
    SceneObject* other = Element("Other", {600, 600, 200, 200});
    // Under the panel this element has the anchored position (120 - 100, 70 - 50) = (20, 20), and
    // so has the second one below.
    RectTransform* kept = Rt(Element("KeepsWorld", {120, 70, 10, 10}, panel->transform()));
    kept->SetParent(other->transform(), true);
    ExpectRect(kept->worldRect(), {120, 70, 10, 10});

    RectTransform* anchored = Rt(Element("KeepsAnchors", {120, 70, 10, 10}, panel->transform()));
    // With false the anchored position (20, 20) is kept and measured from the new parent's corner,
    // giving (620, 620). With true, as above, the world rect is kept instead.
    anchored->SetParent(other->transform(), false);
    ExpectRect(anchored->worldRect(), {620, 620, 10, 10});
}

TEST_F(RectTransformTest, CopiesLaidOutUnderAnotherParentKeepTheirAnchoring) {
    // How interface lists make their rows: a copy of a template placed under a list.
    SceneObject* row = Element("Row", {110, 60, 50, 20}, panel->transform());
    SceneObject* list = Element("List", {600, 600, 200, 200});
    // The row sits at (10, 10) from the panel's corner. The copy keeps that offset under the list,
    // so it lands at (610, 610) and not at the row's own screen position.
    SceneObject* copy = Instantiate(row, list->transform());
    ASSERT_NE(copy, nullptr);
    // A checked cast, unlike the fixture's Rt, because the test must prove that the copy still has
    // a RectTransform and not a plain Transform.
    auto* rt = dynamic_cast<RectTransform*>(copy->transform());
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->sizeDelta(), Vector2(50, 20));
    ExpectRect(rt->worldRect(), {610, 610, 50, 20});
}

TEST_F(RectTransformTest, LoadedElementsArePlacedByTheirLayoutValues) {
    // A panel filling the canvas, and buttons placed by anchored position alone (as a scene file
    // writes them), by local position alone, or turned and scaled as well.
    constexpr const char* kScene = R"({"objects": [{"name": "Panel",
        "transform": {"type": "engine::RectTransform", "anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 1, "y": 1},
                      "sizeDelta": {"x": 0, "y": 0}},
        "children": [
          {"name": "Upper", "transform": {"type": "engine::RectTransform", "anchoredPosition": {"x": 0, "y": 300},
                                          "sizeDelta": {"x": 400, "y": 100}}},
          {"name": "Lower", "transform": {"type": "engine::RectTransform", "anchoredPosition": {"x": -200, "y": -500},
                                          "sizeDelta": {"x": 400, "y": 100},
                                          "localScale": {"x": 1, "y": 1, "z": 1},
                                          "localEulerAngles": {"x": 0, "y": 0, "z": 0}}},
          {"name": "Corner", "transform": {"type": "engine::RectTransform", "anchorMin": {"x": 1, "y": 1},
                                           "anchorMax": {"x": 1, "y": 1}, "pivot": {"x": 1, "y": 1},
                                           "anchoredPosition": {"x": -10, "y": -10}, "sizeDelta": {"x": 50, "y": 50}}},
          {"name": "Placed", "transform": {"type": "engine::RectTransform", "localPosition": {"x": 100, "y": 0, "z": 0},
                                           "sizeDelta": {"x": 20, "y": 20}}}]}]})";
    Result<LoadedHierarchy> loaded = SceneFile::LoadText(kScene, "layout.scene.json", nullptr, canvasObject->transform());
    ASSERT_TRUE(loaded) << loaded.error();
    // A load can succeed and still count errors, so both are checked before the rects.
    ASSERT_EQ(loaded.value().errorCount, 0);
    Transform* root = loaded.value().roots.at(0)->transform();
    // Looks a child up by its name in the scene text. The result of Find is used directly, so the
    // name must exist there.
    auto rectOf = [&](const char* name) { return Rt(root->Find(name)->sceneObject())->worldRect(); };
    // The canvas is 1080x1920: its centre is (540, 960).
    ExpectRect(rectOf("Upper"), {340, 1210, 400, 100});
    // Without anchors or pivot in the scene the element is centred: (540 - 200, 960 - 500) = (340,
    // 460) is its middle, and half of 400x100 is taken off.
    ExpectRect(rectOf("Lower"), {140, 410, 400, 100});
    ExpectRect(rectOf("Corner"), {1020, 1860, 50, 50});
    // The local position counts from the panel's centre, so the middle is (640, 960). With centred
    // anchors the same values read back as the anchored position.
    ExpectRect(rectOf("Placed"), {630, 950, 20, 20});
    EXPECT_EQ(Rt(root->Find("Placed")->sceneObject())->anchoredPosition(), Vector2(100, 0));
}

}  // namespace
}  // namespace engine::testing
