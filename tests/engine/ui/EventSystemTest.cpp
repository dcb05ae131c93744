/*
 * Drives the event system with scripted presses, drags and taps and checks which handlers are
 * called, in what order, and when a click must not happen. The fixture creates one EventSystem per
 * test, and its buttons append their names to a shared click list. A test builds its elements,
 * queues input, calls RunScript to play the queue to its end, and then compares the click list or
 * the journal of a PointerRecorder. Rectangles are given in canvas coordinates even for nested
 * elements, with y growing upwards.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/TouchFilter.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "tests/engine/ui/UIFixture.h"

namespace engine::testing {
namespace {

// Writes every pointer event it gets to a journal.
struct PointerRecorder : Component,
                         IPointerDownHandler,
                         IPointerUpHandler,
                         IPointerClickHandler,
                         IBeginDragHandler,
                         IDragHandler,
                         IEndDragHandler {
    std::vector<std::string> events;
    void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
    void OnBeginDrag(PointerEventData&) override { events.push_back("begin"); }
    // Only the horizontal movement is kept, cut to a whole number, so the journal can be compared
    // as text.
    void OnDrag(PointerEventData& d) override { events.push_back("drag " + std::to_string(static_cast<int>(d.delta.x))); }
    void OnEndDrag(PointerEventData&) override { events.push_back("end"); }
};

class EventSystemTest : public UIFixture {
protected:
    EventSystemTest() { SceneObject::Create("Event System")->AddComponent<EventSystem>(); }

    // A button with an image and a label covering it, as screens build them.
    UIButton* MakeButton(const std::string& name, Rect r, Transform* parent = nullptr) {
        UIImage* image = Image(name, r, parent);
        // The label covers the whole image and is drawn above it, so a raycast hits the label and
        // the click has to find its way up to the button on the parent.
        Element(name + " Label", r, image->transform())->AddComponent<UIText>()->text = name;
        auto* button = image->sceneObject()->AddComponent<UIButton>();
        // The name is copied into the callback because the parameter is a reference that may be
        // gone by the time the button is clicked.
        button->onClick.Add([this, name] { clicks.push_back(name); });
        return button;
    }
    void RunScript() {
        // Frames run until the queued input is used up, with 100 as the limit, and one more
        // follows before the test looks at the results.
        engine.RunUntil([this] { return input.IsIdle(); }, 100, 1.0f / 60);
        engine.Step(1.0f / 60);
    }

    // Holds one entry per click in order of arrival. Tests that loop over cases must clear it at
    // the start of each pass.
    std::vector<std::string> clicks;
};

TEST_F(EventSystemTest, PressAndReleaseOverAButtonClickItOnce) {
    MakeButton("Play", {100, 100, 300, 120});
    input.Press({200, 150}).Hold(2).Release();
    RunScript();
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
}

TEST_F(EventSystemTest, PressOnOneElementAndReleaseOnAnotherClicksNeither) {
    MakeButton("A", {100, 100, 300, 120});
    MakeButton("B", {100, 400, 300, 120});
    // A covers y 100 to 220 and B covers y 400 to 520, so the press at 150 and the release at 450
    // land on different buttons.
    input.Press({200, 150}).MoveTo({200, 450}).Release();
    RunScript();
    // Released off any element after pressing one: no click either.
    input.Press({200, 150}).MoveTo({900, 1500}).Release();
    RunScript();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(EventSystemTest, AnOverlayWithATouchFilterLetsTapsThroughOnlyInsideItsTarget) {
    MakeButton("Left", {100, 100, 300, 120});
    MakeButton("Right", {600, 100, 300, 120});
    // The overlay is created after both buttons and so lies above them. Without a filter it would
    // take the taps meant for either.
    UIImage* overlay = Image("Overlay", {0, 0, 1080, 1920});
    auto* filter = overlay->sceneObject()->AddComponent<TouchFilter>();
    // The area reaches 10 units beyond the left button on each side, so a tap anywhere on that
    // button is inside the target.
    SceneObject* area = Element("Area", {90, 90, 320, 140}, overlay->transform());
    struct Case {
        const char* what;
        bool targeted, enabled;
        Vector2 tap;
        std::vector<std::string> clicks;
        const char* top;
    };
    const Case cases[] = {
        {"inside the target", true, true, {200, 150}, {"Left"}, "Left Label"},
        {"a button outside the target", true, true, {700, 150}, {}, "Overlay"},
        {"no target blocks everything", false, true, {200, 150}, {}, "Overlay"},
        {"a disabled filter filters nothing", true, false, {200, 150}, {}, "Overlay"},
    };
    for (const Case& c : cases) {
        clicks.clear();
        filter->target = c.targeted ? area : nullptr;
        filter->SetEnabled(c.enabled);
        // Checking the top element before the tap tells a wrong hit test apart from a wrong
        // dispatch when a case fails.
        EXPECT_EQ(UI::Raycast(c.tap).sceneObject()->name, c.top) << c.what;
        input.Press(c.tap).Hold(2).Release();
        RunScript();
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

TEST_F(EventSystemTest, UnusableButtonsIgnoreClicks) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each receives both objects and changes the one it needs.
        void (*disable)(UIButton&, CanvasGroup&);
    };
    const Case cases[] = {
        {"not interactable", [](UIButton& b, CanvasGroup&) { b.interactable = false; }},
        {"group not interactable", [](UIButton&, CanvasGroup& g) { g.interactable = false; }},
        {"component disabled", [](UIButton& b, CanvasGroup&) { b.SetEnabled(false); }},
        {"object inactive", [](UIButton& b, CanvasGroup&) { b.sceneObject()->SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        SceneObject* panel = Element(std::string("Panel ") + c.name, {0, 0, 1080, 1920});
        auto* group = panel->AddComponent<CanvasGroup>();
        UIButton* button = MakeButton(c.name, {100, 100, 300, 120}, panel->transform());
        c.disable(*button, *group);
        // Click from code must refuse just as the pointer does, so both routes are tried against
        // the same button.
        EXPECT_FALSE(button->Click());
        input.Tap({200, 150});
        RunScript();
        EXPECT_TRUE(clicks.empty());
        // Panels of finished passes are hidden so that the next tap cannot reach an older button
        // lying in the same place.
        panel->SetActive(false);
    }
}

TEST_F(EventSystemTest, ADragSendsDownBeginDragsUpClickEnd) {
    auto* recorder = Element("Pad", {0, 0, 1080, 1000})->AddComponent<PointerRecorder>();
    // The image that takes the hit is a child, while the handlers sit on the parent, so this also
    // shows that events travel up the tree.
    Element("Pad image", {0, 0, 1080, 1000}, recorder->transform())->AddComponent<UIImage>();
    // Press at 100, then 140, 160, 180, 200 in the following frames.
    input.Drag({{100, 500}, {200, 500}}, 5).Release();
    RunScript();
    // The deltas 40, 20, 20 and 20 add up to the full 100 of the drag, so the movement made before
    // the drag began is not lost. The click still comes because the release is over the object
    // that was pressed, and it comes before the end of the drag.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"down", "begin", "drag 40", "drag 20", "drag 20",
                                                          "drag 20", "up", "click", "end"}));
}

TEST_F(EventSystemTest, SmallMovementsUnderTheThresholdStayAClick) {
    auto* recorder = Image("Pad", {0, 0, 1080, 1000})->sceneObject()->AddComponent<PointerRecorder>();
    // The pointer moves 5 across and 3 up, just under 6 units in all, which is too little to begin
    // a drag.
    input.Press({100, 500}).MoveTo({105, 503}).Release();
    RunScript();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(EventSystemTest, DraggingAScrollViewFromAButtonScrollsWithoutClicking) {
    // A 400x400 viewport over a 400x1000 column of buttons, showing its top.
    UIImage* view = Image("View", {100, 100, 400, 400});
    auto* scroll = view->sceneObject()->AddComponent<UIScrollView>();
    scroll->horizontal = false;
    // The content spans y -500 to 500 and the viewport 100 to 500, so their top edges meet and 600
    // units are hidden below. A normalized y of 1 means the top is showing.
    SceneObject* content = Element("Content", {100, -500, 400, 1000}, view->transform());
    scroll->content = Rt(content);
    MakeButton("Row", {100, 300, 400, 100}, content->transform());
    EXPECT_NEAR(scroll->normalizedPosition().y, 1.0f, 1e-4f);

    // The press lands on the row, at y 300 to 400. The row rises with the pointer to 500 to 600,
    // so the release at 550 is still within its rectangle: the click is missing because the scroll
    // view took over the drag, not because the pointer left the button.
    input.Drag({{300, 350}, {300, 550}}, 4).Release();
    RunScript();
    EXPECT_TRUE(clicks.empty());
    // Dragged up by 200: the content rose by as much, a third of the way down its length.
    EXPECT_NEAR(Rt(content)->worldRect().y, -300.0f, 1e-3f);
    // The content still reaches 400 below the viewport's bottom edge, out of 600 hidden in all,
    // which gives two thirds.
    EXPECT_NEAR(scroll->normalizedPosition().y, 2.0f / 3.0f, 1e-4f);

    // Dragging far beyond the end stops at the bottom edge of the content.
    input.Drag({{300, 150}, {300, 1900}}, 5).Release();
    RunScript();
    // The pointer travels 1750, but the content rises only 400, until its bottom edge meets the
    // viewport's at y 100.
    EXPECT_NEAR(Rt(content)->worldRect().y, 100.0f, 1e-3f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.0f, 1e-4f);
}

TEST_F(EventSystemTest, AHandlerThatThrowsIsLoggedAndTheDispatchGoesOn) {
    UIButton* button = MakeButton("Play", {100, 100, 300, 120});
    // The throwing callback stands between two others, so the test shows that the earlier one has
    // run and the later one still gets its turn.
    button->onClick.Add([] { throw std::runtime_error("boom"); });
    int later = 0;
    button->onClick.Add([&] { ++later; });
    // The capture has to exist before the tap, since the message is logged while the script runs.
    LogCapture log;
    input.Tap({200, 150});
    RunScript();
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(log.Contains("boom"));
}

}  // namespace
}  // namespace engine::testing
