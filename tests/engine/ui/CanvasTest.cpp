#include "engine/ui/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/scene/Objects.h"
#include "engine/serialization/RecordJson.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TouchFilter.h"
#include "engine/ui/UIText.h"
#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

class CanvasTest : public UIFixture {};

struct ScaleCase {
    int width, height;
    float match;
    float expected;
};

TEST_F(CanvasTest, ScaleWithScreenSizeBlendsWidthAndHeightInLogSpace) {
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080, 1920};
    const ScaleCase cases[] = {
        {1080, 1920, 0.0f, 1.0f},  {540, 960, 0.0f, 0.5f},   {2160, 1920, 0.0f, 2.0f},
        {2160, 1920, 1.0f, 1.0f},  {2160, 960, 0.5f, 1.0f},  {1080, 3840, 0.5f, std::sqrt(2.0f)},
        {2160, 3840, 0.3f, 2.0f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " match " << c.match);
        Screen::SetResolution(c.width, c.height);
        canvas->matchWidthOrHeight = c.match;
        canvas->Refresh();
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-4f);
        // The canvas covers the screen exactly, measured in reference units inside.
        ExpectRect(Rt(canvasObject)->worldRect(), {0, 0, static_cast<float>(c.width), static_cast<float>(c.height)});
        EXPECT_NEAR(Rt(canvasObject)->rect().width, c.width / c.expected, 1e-2f);
    }
}

TEST_F(CanvasTest, ElementsAreLaidOutInReferenceUnitsAndLandInPixels) {
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Screen::SetResolution(540, 960);
    canvas->Refresh();
    // A 200-unit button pinned 100 units in from the top right corner.
    RectTransform* rt = Rt(UI::CreateElement("Button", canvasObject->transform()));
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetPivot({1, 1});
    rt->SetSizeDelta({200, 100});
    rt->SetAnchoredPosition({-100, -100});
    ExpectRect(rt->worldRect(), {390, 860, 100, 50});
    // A screen change reaches it at the canvas's next refresh (every frame).
    Screen::SetResolution(1080, 1920);
    engine.Step(1.0f / 60);
    ExpectRect(rt->worldRect(), {780, 1720, 200, 100});
}

TEST_F(CanvasTest, RaycastFindsTheTopElementByCanvasOrderThenHierarchyOrder) {
    UIImage* back = Image("Back", {0, 0, 500, 500});
    UIImage* front = Image("Front", {0, 0, 500, 500});
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, front);
    front->transform()->SetAsFirstSibling();
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, back);

    // A second canvas sorted higher wins over everything in the first; lower loses.
    SceneObject* popupCanvas = UI::CreateElement("Popup");
    Canvas* popup = popupCanvas->AddComponent<Canvas>();
    popup->scaleMode = CanvasScaleMode::ConstantPixelSize;
    popup->sortingOrder = 5;
    popup->Refresh();
    UIImage* dialog = Image("Dialog", {0, 0, 100, 100}, popupCanvas->transform());
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, dialog);
    EXPECT_EQ(UI::Raycast({200, 200}).graphic, back);
    popup->sortingOrder = -1;
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, back);

    auto all = UI::RaycastAll({10, 10});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].graphic, back);
    EXPECT_EQ(all[1].graphic, front);
    EXPECT_EQ(all[2].graphic, dialog);
    EXPECT_FALSE(UI::Raycast({700, 700}));
}

TEST_F(CanvasTest, OnlyActiveEnabledTargetsUnderBlockingGroupsAreHit) {
    UIImage* under = Image("Under", {0, 0, 500, 500});
    SceneObject* groupObject = Element("Group", {0, 0, 500, 500});
    UIImage* top = Image("Top", {0, 0, 500, 500}, groupObject->transform());
    UIText* label = Element("Label", {0, 0, 500, 500}, top->transform())->AddComponent<UIText>();
    auto* group = groupObject->AddComponent<CanvasGroup>();
    ASSERT_EQ(UI::Raycast({10, 10}).graphic, label);

    label->SetRaycastTarget(false);
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, top);
    top->SetEnabled(false);
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, under);
    top->SetEnabled(true);
    top->sceneObject()->SetActive(false);
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, under);
    top->sceneObject()->SetActive(true);

    group->SetBlocksRaycasts(false);
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, under);
    // A group below that ignores its parents decides for its own subtree.
    auto* own = top->sceneObject()->AddComponent<CanvasGroup>();
    own->SetIgnoreParentGroups(true);
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, top);

    canvas->SetEnabled(false);
    EXPECT_FALSE(UI::Raycast({10, 10}));
}

// The hit test keeps each canvas's list of targets between raycasts: every change below is
// made after a raycast has built the lists, and the next raycast must see it.
TEST_F(CanvasTest, HitTargetsFollowTheTreeBetweenRaycasts) {
    UIImage* under = Image("Under", {0, 0, 500, 500});
    SceneObject* panel = Element("Panel", {0, 0, 500, 500});
    auto* nested = panel->AddComponent<Canvas>();
    UIImage* inPanel = Image("InPanel", {0, 0, 500, 500}, panel->transform());
    ASSERT_EQ(UI::Raycast({10, 10}).graphic, inPanel);

    // A nested canvas that starts sorting on its own, below its root, drops under it.
    nested->SetOverrideSorting(true);
    nested->sortingOrder = -1;
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, under);
    nested->SetOverrideSorting(false);
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, inPanel);

    // Moved out of every canvas, then back under it.
    SceneObject* outside = UI::CreateElement("Outside");
    inPanel->transform()->SetParent(outside->transform(), /*keepWorldPose=*/true);
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, under);
    inPanel->transform()->SetParent(canvasObject->transform(), /*keepWorldPose=*/true);
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, inPanel);

    // A filter that lets the pointer through over its target, added after the lists were built.
    auto* filter = inPanel->sceneObject()->AddComponent<TouchFilter>();
    filter->target = Element("Hole", {0, 0, 50, 50});
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, under);
    EXPECT_EQ(UI::Raycast({100, 100}).graphic, inPanel);
    filter->SetEnabled(false);
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, inPanel);

    // A field written by name, as a scene or prefab file writes it.
    ASSERT_TRUE(RecordJson::ReadText(R"({"raycastTarget": false})", [&](FieldVisitor& v) { inPanel->Fields(v); }));
    EXPECT_EQ(UI::Raycast({10, 10}).graphic, under);

    DestroyImmediate(under->sceneObject());
    EXPECT_FALSE(UI::Raycast({10, 10}));
}

TEST_F(CanvasTest, PointerOverUIFollowsTheMouseAndTouches) {
    Image("Button", {100, 100, 200, 100});
    input.Press({150, 150}).MoveTo({600, 600}).Release();
    engine.Step(1.0f / 60);
    EXPECT_TRUE(UI::IsPointerOverUI());
    EXPECT_TRUE(UI::IsPointerOverUI(0));  // the press is also touch 0
    EXPECT_FALSE(UI::IsPointerOverUI(1));
    engine.Step(1.0f / 60);
    EXPECT_FALSE(UI::IsPointerOverUI());
    EXPECT_FALSE(UI::IsPointerOverUI(0));
}

TEST_F(CanvasTest, EventSystemCurrentIsTheFirstEnabledOne) {
    EXPECT_EQ(EventSystem::current(), nullptr);
    auto* first = SceneObject::Create("Event System")->AddComponent<EventSystem>();
    auto* second = SceneObject::Create("Event System 2")->AddComponent<EventSystem>();
    EXPECT_EQ(EventSystem::current(), first);
    first->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), second);
}

}  // namespace
}  // namespace engine::testing
