/*
 * Covers three further parts of the interface code: the immediate overlay, the element tree, and
 * the type registry together with copying. Overlay buttons are drawn anew each frame and report a
 * press as the return value of the draw call, so those tests ask for a press and then step a frame
 * to see it. The element tree acts at once, and its queries, clicks and callbacks are checked
 * without stepping. The last test looks types up by name and then copies a small template to see
 * that its fields survive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Objects.h"
#include "engine/types/Types.h"
#include "engine/ui/UIElementTree.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

class OverlayTest : public UIFixture {};

// Draws two buttons every frame and counts presses of the first.
struct TesterPanel : Component {
    int presses = 0;
    // Each call draws the item and, for a button, also tells whether it was pressed this frame.
    // The order of the calls sets the three items that LastFrame holds.
    void OnDrawOverlay() override {
        OverlayGui::Label({10, 10, 200, 30}, "Tools");
        if (OverlayGui::Button({10, 50, 200, 40}, "Show ads")) ++presses;
        OverlayGui::Button({10, 100, 200, 40}, "Crash");
    }
};

TEST_F(OverlayTest, AButtonFoundByLabelIsPressedWhenNextDrawn) {
    auto* panel = SceneObject::Create("Tester")->AddComponent<TesterPanel>();
    engine.Step(1.0f / 60);
    // The panel has to be drawn once before its items can be found or clicked by label.
    ASSERT_EQ(OverlayGui::LastFrame().size(), 3u);
    const OverlayItem* button = OverlayGui::FindButton("Show ads");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->rect, Rect(10, 50, 200, 40));
    EXPECT_EQ(OverlayGui::FindButton("Tools"), nullptr);  // a label, not a button

    EXPECT_TRUE(OverlayGui::Click("Show ads"));
    // Click only asks for the press. It reaches the panel when the button is next drawn, and the
    // three frames after that show that it is used up by a single draw.
    engine.Step(1.0f / 60);
    EXPECT_EQ(panel->presses, 1);
    engine.RunFrames(3, 1.0f / 60);
    EXPECT_EQ(panel->presses, 1);

    // A press never drawn in its frame lapses instead of firing later.
    EXPECT_FALSE(OverlayGui::Click("Missing"));
    engine.RunFrames(2, 1.0f / 60);
    EXPECT_EQ(panel->presses, 1);

    // A real tap inside the button presses it too (overlay rects count from the top left).
    input.Press({100, 1920 - 70}).Release();
    // The overlay's y of 70 lies within the button's 50 to 90. Pointer input counts from the
    // bottom, so on a screen 1920 high the tap goes to 1850.
    engine.RunFrames(3, 1.0f / 60);
    EXPECT_EQ(panel->presses, 2);
}

TEST_F(OverlayTest, ElementTreeQueriesByClassAndLabelAndClicksOnlyShownElements) {
    auto* tree = SceneObject::Create("Icons")->AddComponent<UIElementTree>();
    UIElement* row = tree->root().AddNew<UIElement>("VisualElement", "row");
    std::vector<UIElement*> icons;
    for (int i = 0; i < 3; ++i) {
        UIElement* icon = row->AddNew<UIElement>("Button", "icon" + std::to_string(i), "Icon " + std::to_string(i));
        icon->AddToClassList("icon");
        icons.push_back(icon);
    }
    // The comparison covers order as well as content: matches come back in the order in which the
    // icons were added.
    EXPECT_EQ(tree->QueryByClass("icon"), icons);
    EXPECT_EQ(tree->root().QueryByType("Button").size(), 3u);
    EXPECT_EQ(tree->QueryByLabel("Icon 1"), icons[1]);
    EXPECT_EQ(tree->QueryByLabel("nothing"), nullptr);

    int clicks = 0;
    Subscription token = icons[1]->RegisterClickCallback([&] { ++clicks; });
    EXPECT_TRUE(tree->ClickLabel("Icon 1"));
    // Hiding the row must also stop clicks on the icons inside it, although their own style is
    // unchanged.
    row->style.display = false;
    EXPECT_FALSE(tree->ClickLabel("Icon 1"));
    row->style.display = true;
    // The icon is shown again at this point, so the refusal can only come from its picking mode.
    icons[1]->pickingMode = PickingMode::Ignore;
    EXPECT_FALSE(icons[1]->Click());
    icons[1]->pickingMode = PickingMode::Position;
    EXPECT_TRUE(icons[1]->UnregisterClickCallback(token));
    icons[1]->Click();
    // Only the first click counts. The hidden and the ignored click were refused, and the last
    // came after the callback had been removed.
    EXPECT_EQ(clicks, 1);
}

TEST_F(OverlayTest, InterfaceTypesAreRegisteredAndCopiedWithTheirFields) {
    // The names are looked up as text, so a renamed or unregistered type fails here at run time
    // and not when compiling.
    const char* names[] = {"engine::RectTransform", "engine::Canvas",       "engine::CanvasGroup",
                           "engine::UIImage",       "engine::UIRawImage",   "engine::UIText",
                           "engine::UIButton",      "engine::UIToggle",     "engine::UIToggleGroup",
                           "engine::UISlider",      "engine::UIInputField", "engine::UIScrollView",
                           "engine::HorizontalLayoutGroup", "engine::VerticalLayoutGroup",
                           "engine::GridLayoutGroup", "engine::LayoutElement", "engine::EventSystem",
                           "engine::UIShadow",      "engine::UIOutline",    "engine::UIElementTree"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const TypeInfo* info = Types::Find(name);
        // This check ends the test on a missing type, because the lines below read through the
        // pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->implicit);
        EXPECT_NE(info->create, nullptr);
    }
    EXPECT_TRUE(Types::Find("engine::UIButton")->IsA(typeid(IPointerClickHandler)));
    EXPECT_TRUE(Types::Find("engine::UIButton")->IsA(typeid(Component)));

    // A button template copied as a list row keeps its label, colour and state.
    SceneObject* templ = Element("Row", {0, 0, 300, 80});
    auto* button = templ->AddComponent<UIButton>();
    // The template is given values of its own so that a copy made with untouched fields would fail
    // the checks below.
    button->interactable = false;
    auto* text = Element("Label", {0, 0, 300, 80}, templ->transform())->AddComponent<UIText>();
    text->text = "<b>Buy</b>";
    text->color = Color::red();
    text->alignment = TextAnchor::MiddleCenter;
    SceneObject* copy = Instantiate(templ, canvasObject->transform());
    ASSERT_NE(copy, nullptr);
    // The label sits on a child object, so finding it shows that the copy includes the whole
    // subtree and not just the row.
    auto* copiedText = copy->GetComponentInChildren<UIText>();
    ASSERT_NE(copiedText, nullptr);
    EXPECT_EQ(copiedText->text, "<b>Buy</b>");
    EXPECT_EQ(copiedText->color, Color::red());
    EXPECT_EQ(copiedText->alignment, TextAnchor::MiddleCenter);
    EXPECT_FALSE(copy->GetComponent<UIButton>()->interactable);
    ExpectRect(Rt(copy)->worldRect(), {0, 0, 300, 80});
}

}  // namespace
}  // namespace engine::testing
