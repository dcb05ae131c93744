/*
 * Loads JSON layout documents into a UIElementTree and checks the elements, styles and errors that
 * come out, then the geometry event and the conversion of screen points. A successful load
 * replaces the root's children, while a document that fails as a whole leaves them alone. Single
 * bad entries do not fail the load; they are logged and then skipped or given defaults. Elements
 * in a tree point back to it through panel(), which the conversion relies on.
 */
#include "engine/ui/UIElementTree.h"

#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "engine/resources/Files.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

// A custom element type, as a layout document names it.
class Badge : public UIElement {
public:
    // The test document never sets flexGrow, so finding 2 on a loaded element shows that this
    // constructor ran and that loading kept its value.
    Badge() { style.flexGrow = 2.0f; }
};
// Documents find the type by this string, not by the class name, so the two can differ.
ENGINE_REGISTER_UI_ELEMENT(Badge, "Tests.Badge");

TEST(UIElementTreeTest, LoadsALayoutDocumentWithCustomTypesClassesAndStyles) {
    testing::TempFolder folder{"layout"};
    ASSERT_TRUE(Files::WriteText(folder / "icons.json", R"({"elements": [
        {"type": "Tests.Badge", "name": "frame", "pickingMode": "Ignore", "children": [
            {"name": "one", "classes": ["icon", "big"], "style": {"width": 40, "height": 30, "marginTop": 2}},
            {"name": "two", "classes": ["icon"], "text": "Two", "style": {"visible": false}}]}]})")
                    .ok());
    UIElementTree tree;
    // Stands for content from before the load, which must be gone afterwards.
    tree.root().AddNew<UIElement>("VisualElement", "old");
    ASSERT_TRUE(tree.LoadDocument(folder / "icons.json").ok());

    EXPECT_EQ(tree.root().QueryByName("old"), nullptr);
    UIElement* frame = tree.root().QueryByName("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->typeName, "Tests.Badge");
    // The type name alone could be a copied string; the cast proves that a real Badge was created.
    EXPECT_NE(dynamic_cast<Badge*>(frame), nullptr);
    EXPECT_EQ(frame->style.flexGrow, 2.0f);
    EXPECT_EQ(frame->pickingMode, PickingMode::Ignore);
    auto icons = tree.QueryByClass("icon");
    // Both icons are children of the frame, so the search goes below the root's own children. It
    // returns them in document order, which the indexing below relies on.
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0]->name, "one");
    EXPECT_EQ(icons[0]->style.width, 40.0f);
    EXPECT_EQ(icons[0]->style.height, 30.0f);
    EXPECT_EQ(icons[0]->style.marginTop, 2.0f);
    EXPECT_TRUE(icons[0]->ClassListContains("big"));
    EXPECT_EQ(icons[1]->text, "Two");
    EXPECT_FALSE(icons[1]->style.visible);
    EXPECT_EQ(icons[1]->panel(), &tree);
}

TEST(UIElementTreeTest, ABadDocumentChangesNothingAndBadElementsAreLoggedAndSkippedOrPlain) {
    UIElementTree tree;
    tree.root().AddNew<UIElement>("VisualElement", "kept");
    // Broken syntax, a root that is not an object, and elements that are not an array: each
    // rejects the whole document before the tree is touched.
    for (const char* text : {"{oops", "[]", R"({"elements": 3})"}) {
        EXPECT_FALSE(tree.LoadDocumentText(text, "bad").ok()) << text;
        EXPECT_NE(tree.root().QueryByName("kept"), nullptr) << text;
    }
    testing::TempFolder folder{"layout"};
    EXPECT_FALSE(tree.LoadDocument(folder / "missing.json").ok());

    // Starts after the failed loads above, so that only messages from the mixed document are
    // counted.
    LogCapture log;
    ASSERT_TRUE(tree.LoadDocumentText(
                        R"({"elements": [{"type": "Nope", "name": "a"}, 7, {"name": "b", "style": {"width": "wide"}}]})",
                        "mixed")
                    .ok());
    // The number 7 is dropped, while the unknown type and the bad width still give elements.
    // "kept" is gone, because this load succeeded.
    EXPECT_EQ(tree.root().childCount(), 2u);
    ASSERT_NE(tree.root().QueryByName("a"), nullptr);
    EXPECT_EQ(tree.root().QueryByName("a")->typeName, "VisualElement");
    // The text "wide" is not a number, so the width keeps its default of -1.
    EXPECT_EQ(tree.root().QueryByName("b")->style.width, -1.0f);
    // One error for each bad entry, labelled with the name passed to the load.
    EXPECT_EQ(log.Count(LogType::Error, "Layout document mixed"), 3);
}

TEST(UIElementTreeTest, GeometryChangesAreRaisedOnlyWhenTheRectangleChanges) {
    UIElement element;
    std::vector<std::pair<Rect, Rect>> seen;
    element.GeometryChanged.Add([&](Rect old, Rect now) { seen.emplace_back(old, now); });
    element.SetLayout(Rect(0, 0, 10, 20));
    // The same rectangle again must not raise the event, so three calls give two entries.
    element.SetLayout(Rect(0, 0, 10, 20));
    element.SetLayout(Rect(1, 0, 10, 20));
    ASSERT_EQ(seen.size(), 2u);
    // The old value is the rectangle from the first call; the repeated call left it unchanged.
    EXPECT_EQ(seen[1].first, Rect(0, 0, 10, 20));
    EXPECT_EQ(seen[1].second, Rect(1, 0, 10, 20));
}

TEST(UIElementTreeTest, ScreenPointsConvertThroughTheElementsPanelAndFailWithoutOne) {
    UIElementTree tree;
    tree.scale = 2.0f;
    UIElement* child = tree.root().AddNew<UIElement>();
    auto converted = UIElementTree::ScreenToPanel(*child, Vector2(100, 40));
    ASSERT_TRUE(converted.ok());
    // Screen points are divided by the tree's scale: 100 / 2 = 50 and 40 / 2 = 20.
    EXPECT_EQ(*converted, Vector2(50, 20));
    EXPECT_EQ(tree.referenceDpi, 96.0f);

    // An element outside a tree has no scale to convert with, so the result is an error and not
    // the unconverted point.
    UIElement detached;
    EXPECT_FALSE(UIElementTree::ScreenToPanel(detached, Vector2(1, 1)).ok());
}

}  // namespace
}  // namespace engine
