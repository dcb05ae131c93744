// UIBaseScreen and UIBaseScreenEx: showing and hiding through the animation state machine,
// the finished events at the clips' event times, the quick, animated and instant hides,
// screens without a state machine, the button switch and the list of enabled screens.
//
// Sections:
//   1. Creation
//   2. Show and its finished event
//   3. Hides
//   4. A show that cancels a hide under way
//   5. Without a state machine
//   6. Buttons and the list of enabled screens
//   7. UIBaseScreenEx

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UISelectable.h"
#include "framework/ui/UIBaseScreen.h"
#include "framework/ui/UIBaseScreenEx.h"
#include "tests/framework/ui/ScreenFixture.h"

namespace {

using framework_testing::ScreenFixture;
using framework_testing::ScreenController;

class UIBaseScreenTest : public ScreenFixture {
protected:
    std::vector<std::string> calls;
    auto Record(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
};

// ---- 1. Creation ------------------------------------------------------------------------

TEST_F(UIBaseScreenTest, CreationShowsAndPlaysOnlyWhenNotStartingHidden) {
    UIBaseScreen* shown = MakeScreen<UIBaseScreen>(false);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(StateName(), "Show");

    UIBaseScreen* hidden = MakeScreen<UIBaseScreen>(true);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(StateName(), "Idle");  // the default state: nothing was played
}

// ---- 2. Show ----------------------------------------------------------------------------

TEST_F(UIBaseScreenTest, ShowCallbackRunsAtTheShowClipsEventTimeAndOnlyTheLatestOnce) {
    UIBaseScreen* screen = MakeScreen<UIBaseScreen>(true);
    screen->Show(Record("first"));
    EXPECT_TRUE(panel->activeSelf());
    Frames(2);
    screen->Show(Record("second"));  // restarts the clip and replaces the callback
    Frames(3);                       // 0.375 s into the restarted clip
    EXPECT_TRUE(calls.empty());
    Frames(1);  // 0.5 s: the clip's event
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    Frames(8);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    EXPECT_FALSE(screen->showCallback);
}

// ---- 3. Hides ---------------------------------------------------------------------------

TEST_F(UIBaseScreenTest, AnimatedHideKeepsThePanelUntilTheHideClipEnds) {
    UIBaseScreen* screen = MakeScreen<UIBaseScreen>(false);
    PastClip();
    screen->Hide(Record("hidden"));
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(StateName(), "Hide");
    Frames(3);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(calls.empty());
    Frames(1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(screen->isAnimatingClosed);
    EXPECT_EQ(calls, std::vector<std::string>{"hidden"});

    screen->OnHideAnimationFinished();  // a second event runs nothing
    EXPECT_EQ(calls, std::vector<std::string>{"hidden"});
}

TEST_F(UIBaseScreenTest, QuickHideRemovesThePanelAtOnceAndItsEventRunsAnEarlierCallback) {
    UIBaseScreen* screen = MakeScreen<UIBaseScreen>(false);
    PastClip();
    screen->Hide(Record("earlier"));
    screen->Hide();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(screen->isAnimatingClosed);
    PastClip();
    EXPECT_FALSE(screen->isAnimatingClosed);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(calls, std::vector<std::string>{"earlier"});
}

TEST_F(UIBaseScreenTest, InstantHideCutsTheHideClipAndLeavesItsCallbackPending) {
    UIBaseScreen* screen = MakeScreen<UIBaseScreen>(false);
    PastClip();
    screen->Hide(Record("hidden"));
    screen->HideInstant();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(StateName(), "Idle");
    Frames(10);
    EXPECT_TRUE(screen->isAnimatingClosed);  // the cut clip never reports its end
    EXPECT_TRUE(calls.empty());

    screen->OnHideAnimationFinished();  // some later hide end runs it
    EXPECT_EQ(calls, std::vector<std::string>{"hidden"});
    EXPECT_FALSE(screen->isAnimatingClosed);
}

// ---- 4. A show that cancels a hide under way --------------------------------------------

TEST_F(UIBaseScreenTest, ShowAfterAQuickHideIsNotHiddenAgainByTheLateHideEnd) {
    controller = ScreenController(/*hideOnOwnLayer=*/true);  // the hide clip plays on
    UIBaseScreen* screen = MakeScreen<UIBaseScreen>(false);
    PastClip();
    screen->Hide();
    Frames(2);
    screen->Show();
    EXPECT_TRUE(screen->isVisible());
    PastClip();  // the hide clip's end event arrives now
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(screen->isVisible());

    // A later hide is honoured as usual.
    screen->Hide(Record("hidden"));
    PastClip();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(calls, std::vector<std::string>{"hidden"});
}

TEST_F(UIBaseScreenTest, ShowDuringAnAnimatedHideKeepsTheScreenUpAndTheCallbackForTheNextHide) {
    UIBaseScreen* screen = MakeScreen<UIBaseScreen>(false);
    PastClip();
    screen->Hide(Record("first hide"));
    Frames(2);
    screen->Show();
    screen->OnHideAnimationFinished();  // a stale end, however it arrives
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(calls.empty());

    screen->Hide();
    PastClip();
    EXPECT_EQ(calls, std::vector<std::string>{"first hide"});
}

// ---- 5. Without a state machine ---------------------------------------------------------

TEST_F(UIBaseScreenTest, WithoutAStateMachineOnlyShowAndInstantHideMoveThePanel) {
    UIBaseScreen* screen = MakeScreen<UIBaseScreen>(true, /*withAnimator=*/false);
    EXPECT_FALSE(screen->anim);
    screen->Show();
    EXPECT_TRUE(screen->isVisible());
    screen->Hide();
    EXPECT_TRUE(panel->activeSelf());
    screen->Hide(Record("never"));
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(screen->isAnimatingClosed);
    EXPECT_TRUE(screen->hideCallback);  // stored, waiting for an event no clip raises
    screen->HideInstant();
    EXPECT_FALSE(panel->activeSelf());
    Frames(10);
    EXPECT_TRUE(calls.empty());
}

// ---- 6. Buttons and the list of enabled screens -----------------------------------------

TEST_F(UIBaseScreenTest, EnableButtonsReachesOnlyTheButtonsActiveAtCreation) {
    engine::UIButton* collected = nullptr;
    engine::UIButton* missed = nullptr;
    MakeScreen<UIBaseScreen>(false, true, [&](UIBaseScreen& s) {
        collected = engine::SceneObject::Create("Play", panel->transform())->AddComponent<engine::UIButton>();
        engine::SceneObject* later = engine::SceneObject::Create("Later", s.transform());
        later->SetActive(false);
        missed = engine::SceneObject::Create("Inner", later->transform())->AddComponent<engine::UIButton>();
    });
    auto* screen = collected->sceneObject()->parent()->parent()->GetComponent<UIBaseScreen>();
    ASSERT_NE(screen, nullptr);
    screen->EnableButtons(false);
    EXPECT_FALSE(collected->interactable);
    EXPECT_TRUE(missed->interactable);
    screen->EnableButtons(true);
    EXPECT_TRUE(collected->interactable);
}

TEST_F(UIBaseScreenTest, AScreenEnabledAgainIsListedOnceAtTheEnd) {
    UIBaseScreen::objects.clear();
    UIBaseScreen* a = MakeScreen<UIBaseScreen>(true);
    UIBaseScreen* b = MakeScreen<UIBaseScreen>(true);
    a->SetEnabled(false);
    a->SetEnabled(true);
    ASSERT_EQ(UIBaseScreen::objects.size(), 2u);
    EXPECT_EQ(UIBaseScreen::objects[0].Get(), b);
    EXPECT_EQ(UIBaseScreen::objects[1].Get(), a);
    a->Hide();  // hidden screens stay listed
    EXPECT_EQ(UIBaseScreen::objects.size(), 2u);
}

// ---- 7. UIBaseScreenEx ------------------------------------------------------------------

TEST_F(UIBaseScreenTest, ExSwitchesItsObjectsOnShowAndOnlyOnTheHideEnd) {
    engine::SceneObject* withScreen = engine::SceneObject::Create("WithScreen");
    engine::SceneObject* withoutScreen = engine::SceneObject::Create("WithoutScreen");
    UIBaseScreenEx* screen = MakeScreen<UIBaseScreenEx>(true, true, [&](UIBaseScreenEx& s) {
        s.sceneObjects.emplace_back(withScreen);
        s.inverseSceneObjects.emplace_back(withoutScreen);
    });
    EXPECT_FALSE(withScreen->activeSelf());
    EXPECT_TRUE(withoutScreen->activeSelf());  // left as the scene has it

    screen->Show();
    EXPECT_TRUE(withScreen->activeSelf());
    EXPECT_FALSE(withoutScreen->activeSelf());
    screen->Hide();
    EXPECT_TRUE(withScreen->activeSelf());
    PastClip();
    EXPECT_FALSE(withScreen->activeSelf());
    EXPECT_TRUE(withoutScreen->activeSelf());

    screen->Show();
    screen->HideInstant();
    Frames(10);
    EXPECT_TRUE(withScreen->activeSelf());  // never swapped back
    EXPECT_FALSE(withoutScreen->activeSelf());
}

}  // namespace
