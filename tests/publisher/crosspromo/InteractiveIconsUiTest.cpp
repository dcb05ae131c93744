// The interface components of the interactive icons: the overlay over a layout document, the
// single displays and their container, and the safe-area element, fed from the local ad server.

#include <gtest/gtest.h>

#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "publisher/crosspromo/IconContainer.h"
#include "publisher/crosspromo/InteractiveIconsUiOverlay.h"
#include "publisher/crosspromo/InteractiveIconsUiSingleDisplay.h"
#include "publisher/crosspromo/SafeArea.h"
#include "tests/publisher/crosspromo/IconsFixture.h"

namespace Mirelo::CrossPromo::Testing {
namespace {

using InteractiveIconsUI::IconContainer;
using InteractiveIconsUI::InteractiveIconsUiOverlay;
using InteractiveIconsUI::InteractiveIconsUiSingleDisplay;
using InteractiveIconsUI::SafeArea;

// The number differs from the 11, 12 and 13 that the other icons use in their impression and click
// paths, so requests can be told apart.
const AdServerApp kWord{"com.vandrel.wordhunt", "Word Hunt", 14};

// Four icon elements, 40 px each, inside a safe area.
constexpr const char* kLayout = R"({"elements": [{"type": "SafeArea", "name": "safe", "children": [
    {"name": "i0", "classes": ["icon"], "style": {"width": 40, "height": 40}},
    {"name": "i1", "classes": ["icon"], "style": {"width": 40, "height": 40}},
    {"name": "i2", "classes": ["icon"], "style": {"width": 40, "height": 40}},
    {"name": "i3", "classes": ["icon"], "style": {"width": 40, "height": 40}}]}]})";

// Builds the components in code, the way a scene would hold them. Objects are made inactive, given
// their components and settings, and then activated, so that start-up code sees the finished
// configuration.
class InteractiveIconsUiTest : public IconsFixture {
protected:
    // The components go first, while the service they take icons from still exists. The base
    // fixture is torn down last.
    void TearDown() override {
        DestroyAllObjects();
        // The queue is static and outlives a test, so a display left waiting in it would take part
        // in the next test's priority order.
        InteractiveIconsUiSingleDisplay::InitQueue.clear();
        engine::Screen::Reset();
        IconsFixture::TearDown();
    }

    // Serves the icons and waits until the prefetcher has every image, so that the components
    // can take as many icons at once as there are apps.
    void StartWithAllIconsFetched(const std::vector<AdServerApp>& icons) {
        // A failed assertion in here or in the loop leaves this helper but not the calling test,
        // which then goes on with fewer images.
        StartWithIcons(icons);
        auto queue = Service().interactiveIconsController().QueueFor("default");
        for (const auto& element : queue->queue()) {
            // One download is asked for and awaited per element. This relies on the prefetcher
            // going through the queue in the same order as the loop.
            queue->QueueNextAdForDownload();
            ASSERT_TRUE(Pump([&] { return element->ContentAssetReady(); }));
        }
    }

    // An overlay over kLayout; `configure` runs before the overlay lays the document out.
    InteractiveIconsUiOverlay* MakeOverlay(const std::function<void(InteractiveIconsUiOverlay&)>& configure = {}) {
        auto* object = engine::SceneObject::Create("Icons overlay");
        auto* tree = object->AddComponent<engine::UIElementTree>();
        // A fatal assertion needs a function returning void, so a document that does not load is
        // reported here without stopping.
        EXPECT_TRUE(tree->LoadDocumentText(kLayout, "overlay").ok());
        // Deactivated before the overlay is added. Otherwise its start-up could run before the
        // settings from configure are in place.
        object->SetActive(false);
        auto* overlay = object->AddComponent<InteractiveIconsUiOverlay>();
        if (configure) configure(*overlay);
        object->SetActive(true);
        return overlay;
    }
    static engine::UIElementTree& Tree(InteractiveIconsUiOverlay& overlay) {
        return *overlay.GetComponent<engine::UIElementTree>();
    }

    // The image and canvas group are assigned while the object is inactive, since the display uses
    // them as soon as it starts. With a parent, the display becomes one of a container's children.
    InteractiveIconsUiSingleDisplay* MakeDisplay(const std::string& name, int priority, bool loadAtStart = true,
                                                 engine::Transform* parent = nullptr) {
        auto* object = engine::SceneObject::Create(name, parent);
        object->SetActive(false);
        auto* display = object->AddComponent<InteractiveIconsUiSingleDisplay>();
        // Lower numbers are served first: a display with 1 gets its icon before one with 2.
        display->priority = priority;
        display->loadAdAtStart = loadAtStart;
        display->image = object->AddComponent<engine::UIRawImage>();
        display->canvasGroup = object->AddComponent<engine::CanvasGroup>();
        object->SetActive(true);
        return display;
    }
    // A display without an icon gives an empty string, so a comparison with an app id fails
    // cleanly inside a Pump condition instead of following a null pointer.
    static std::string AppOf(const InteractiveIconsUiSingleDisplay& display) {
        return display.ad() ? display.ad()->adInfo().promotedAppId : std::string();
    }
};

// ---- Overlay --------------------------------------------------------------------------------

TEST_F(InteractiveIconsUiTest, FourIconElementsAndTwoIconsFillTwoSlotsShowTheOverlayAndClickThrough) {
    // Two apps for four elements: the overlay has to show itself with half of its slots filled and
    // not wait for icons that cannot come.
    StartWithAllIconsFetched({kTower, kColor});
    auto* overlay = MakeOverlay([](InteractiveIconsUiOverlay& o) {
        o.showIconsOnStart = true;
        o.overrideIconSizeInLayout = true;
    });
    engine::UIElementTree& tree = Tree(*overlay);
    EXPECT_EQ(InteractiveIconsUiOverlay::Instance, overlay);
    EXPECT_EQ(overlay->iconCount, 4);
    // 15 mm at the panel's 96 dots per inch.
    for (engine::UIElement* icon : overlay->icons()) {
        // 15 / 25.4 * 96 = 56.69, which replaces the 40 from the layout document in both
        // directions.
        EXPECT_NEAR(icon->style.width, 56.69f, 0.01f);
        EXPECT_NEAR(icon->style.height, 56.69f, 0.01f);
    }
    EXPECT_EQ(tree.root().QueryByName("safe")->pickingMode, engine::PickingMode::Ignore);
    // The layout is ready but the icons are not, so the root stays hidden until there is something
    // to show.
    EXPECT_FALSE(tree.root().style.visible);

    ASSERT_TRUE(Pump([&] { return tree.root().style.visible; }));
    // There is one slot per icon element, whether filled or not, so an index means the same in
    // ads() and icons(). Slots without an icon hold null and must be checked before use.
    ASSERT_EQ(overlay->ads().size(), 4u);
    EXPECT_NE(overlay->ads()[0], nullptr);
    EXPECT_NE(overlay->ads()[1], nullptr);
    EXPECT_EQ(overlay->ads()[2], nullptr);
    EXPECT_NE(overlay->icons()[0]->style.backgroundImage, nullptr);
    EXPECT_NE(overlay->icons()[1]->style.backgroundImage, nullptr);
    EXPECT_EQ(overlay->icons()[2]->style.backgroundImage, nullptr);
    // An element without an icon keeps its place in the layout and merely has no background image.
    EXPECT_TRUE(overlay->icons()[3]->style.visible);
    ASSERT_TRUE(Pump([&] { return server.Requests("/imp/11").size() == 1 && server.Requests("/imp/12").size() == 1; }));

    // A click on the second icon element is its icon's click.
    EXPECT_TRUE(overlay->icons()[1]->Click());
    ASSERT_TRUE(Pump([&] { return !server.Requests("/click/12").empty(); }));
    EXPECT_TRUE(server.Requests("/click/11").empty());
}

// Covers both defaults: overrideIconSizeInLayout and showIconsOnStart are left as the component
// sets them.
TEST_F(InteractiveIconsUiTest, WithoutTheSizeOverrideTheLayoutsSizesStay) {
    StartWithIcons({kTower});
    auto* overlay = MakeOverlay();
    for (engine::UIElement* icon : overlay->icons()) EXPECT_EQ(icon->style.width, 40.0f);
    // Nor are icons asked for without showIconsOnStart.
    Settle();
    EXPECT_TRUE(overlay->ads().empty());
    EXPECT_FALSE(Tree(*overlay).root().style.visible);
}

// Unloading and hiding differ: UnloadAll gives the icons up and a later ShowAll has to fetch new
// ones, while HideAll takes the overlay off the screen until the next ShowAll.
TEST_F(InteractiveIconsUiTest, ShowAllAfterUnloadAllPreparesNewIcons) {
    StartWithAllIconsFetched({kTower, kColor});
    auto* overlay = MakeOverlay();
    engine::UIElementTree& tree = Tree(*overlay);
    overlay->ShowAll();
    ASSERT_TRUE(Pump([&] { return tree.root().style.visible; }));
    // The id and the pointer are kept before UnloadAll, because ads() is empty afterwards.
    const std::string firstId = overlay->ads()[0]->id();
    auto first = overlay->ads()[0];

    overlay->UnloadAll();
    EXPECT_TRUE(overlay->ads().empty());
    EXPECT_TRUE(first->IsUnloaded());
    EXPECT_FALSE(tree.root().style.visible);
    // The controller has to let go of the icons too. With both apps still counted as live, the
    // next ShowAll would be refused every icon.
    EXPECT_TRUE(Service().interactiveIconsController().icons().empty());

    overlay->ShowAll();
    ASSERT_TRUE(Pump([&] { return tree.root().style.visible; }));
    ASSERT_NE(overlay->ads()[0], nullptr);
    // A different id shows that the slot was filled afresh and not with the unloaded icon.
    EXPECT_NE(overlay->ads()[0]->id(), firstId);

    overlay->HideAll();
    EXPECT_FALSE(tree.root().style.visible);
    overlay->ShowAll();
    ASSERT_TRUE(Pump([&] { return tree.root().style.visible; }));
}

// ---- Single displays --------------------------------------------------------------------------

TEST_F(InteractiveIconsUiTest, DisplaysTakeTheirFirstIconsInPriorityOrderAndAClickReplacesTheIcon) {
    // Four apps for three loading displays leave one spare, which becomes the replacement after
    // the click.
    StartWithAllIconsFetched({kTower, kColor, kParking, kWord});
    // Created first but with the higher number, so it is served last. The two displays with equal
    // priority keep their order of creation.
    auto* first = MakeDisplay("first", 2);
    auto* second = MakeDisplay("second", 1);
    auto* third = MakeDisplay("third", 1);
    auto* idle = MakeDisplay("idle", 1, false);
    ASSERT_TRUE(Pump([&] { return first->IsVisible() && second->IsVisible() && third->IsVisible(); }));
    // The queue hands out tower, color, parking in turn: second, third, first.
    EXPECT_EQ(AppOf(*second), kTower.appId);
    EXPECT_EQ(AppOf(*third), kColor.appId);
    EXPECT_EQ(AppOf(*first), kParking.appId);
    EXPECT_EQ(second->canvasGroup->alpha, 1.0f);
    EXPECT_NE(second->image->texture, nullptr);
    // Not queued: it stays hidden with no icon.
    Settle();
    EXPECT_FALSE(idle->IsVisible());
    EXPECT_EQ(idle->ad(), nullptr);
    EXPECT_EQ(idle->canvasGroup->alpha, 0.0f);

    // Held on to because the display drops its icon when it takes the next one.
    auto clickedIcon = second->ad();
    engine::PointerEventData click;
    second->OnPointerClick(click);
    ASSERT_TRUE(Pump([&] { return !server.Requests("/click/11").empty(); }));
    // Tower, color and parking have been handed out, so the queue's next entry is the word game.
    // Waiting for that app, not just for visibility, keeps the old icon from satisfying the
    // condition.
    ASSERT_TRUE(Pump([&] { return second->IsVisible() && AppOf(*second) == kWord.appId; }));
    EXPECT_TRUE(clickedIcon->IsUnloaded());

    // Hide and Show work at once on an icon that is already loaded, so no pumping is needed
    // between the calls and the checks.
    second->Hide();
    EXPECT_FALSE(second->IsVisible());
    second->Show();
    EXPECT_TRUE(second->IsVisible());
}

TEST_F(InteractiveIconsUiTest, TheContainerIsShownWhileAnyOfItsDisplaysIs) {
    StartWithAllIconsFetched({kTower, kColor});
    auto* parent = engine::SceneObject::Create("container");
    auto* a = MakeDisplay("a", 1, false, parent->transform());
    auto* b = MakeDisplay("b", 1, false, parent->transform());
    // The displays are already children when the container is added and activated, and it finds
    // both of them then.
    parent->SetActive(false);
    auto* container = parent->AddComponent<IconContainer>();
    container->canvasGroup = parent->AddComponent<engine::CanvasGroup>();
    parent->SetActive(true);
    ASSERT_EQ(container->Icons().size(), 2u);

    // Both displays were made without loading at start, so each has to be told to fetch an icon.
    a->NextAd();
    b->NextAd();
    ASSERT_TRUE(Pump([&] { return a->IsVisible() && b->IsVisible(); }));
    EXPECT_EQ(container->canvasGroup->alpha, 1.0f);
    EXPECT_TRUE(container->canvasGroup->interactable);
    // One display is still visible, so the container's group must stay opaque. It fades out only
    // with the last one, and stops taking input at the same moment.
    a->Hide();
    EXPECT_EQ(container->canvasGroup->alpha, 1.0f);
    b->Hide();
    EXPECT_EQ(container->canvasGroup->alpha, 0.0f);
    EXPECT_FALSE(container->canvasGroup->interactable);
}

// ---- Safe area --------------------------------------------------------------------------------

TEST(SafeAreaTest, MarginsFollowTheScreensSafeAreaInPanelUnits) {
    engine::Screen::SetResolution(1080, 1920);
    // A notch of 100 px at the top, 60 px of gesture bar below, 30 px of rounded corners.
    engine::Screen::SetSafeArea(engine::Rect(30, 60, 1020, 1760));
    engine::UIElementTree tree;
    // Two screen pixels make one panel unit, so the 1080 by 1920 screen is 540 by 960 in the
    // panel, the size given to the area below.
    tree.scale = 2.0f;
    ASSERT_TRUE(tree.LoadDocumentText(R"({"elements": [{"type": "SafeArea"}]})", "safe").ok());
    // The loader has to create the element from its type name. The cast gives null if it built a
    // plain element.
    auto* area = dynamic_cast<SafeArea*>(tree.root().GetChild(0));
    ASSERT_NE(area, nullptr);
    // The document gives no style, so the growth factor comes from the element itself.
    EXPECT_EQ(area->style.flexGrow, 1.0f);
    // A layout change is what makes the element recompute its margins.
    area->SetLayout(engine::Rect(0, 0, 540, 960));
    // The rectangle is measured from the bottom left in pixels, the margins in panel units. Left
    // is 30 / 2 = 15, top (1920 - 60 - 1760) / 2 = 50, right (1080 - 30 - 1020) / 2 = 15 and
    // bottom 60 / 2 = 30. Mixing up the vertical direction would swap 50 and 30.
    EXPECT_EQ(area->style.marginLeft, 15.0f);
    EXPECT_EQ(area->style.marginTop, 50.0f);
    EXPECT_EQ(area->style.marginRight, 15.0f);
    EXPECT_EQ(area->style.marginBottom, 30.0f);
    EXPECT_EQ(area->pickingMode, engine::PickingMode::Ignore);

    // Outside every panel there is nothing to convert through: the margins stay.
    SafeArea detached;
    // A value that no calculation here gives, so an overwritten margin would be noticed.
    detached.style.marginTop = 7.0f;
    detached.SetLayout(engine::Rect(0, 0, 10, 10));
    EXPECT_EQ(detached.style.marginTop, 7.0f);
    // The screen is global and this test has no fixture to restore it.
    engine::Screen::Reset();
}

}  // namespace
}  // namespace Mirelo::CrossPromo::Testing
