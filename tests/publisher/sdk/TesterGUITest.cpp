/*
 * Drives the tester overlay with scripted drags and button clicks on an engine stepped by hand,
 * and checks what it shows and which services it reaches. Most tests create the overlay through
 * the fixture, which sets the unlock sequence before the first frame, then play a drag until the
 * input source runs dry. Hidden changes with the gesture, while button lookups follow a further
 * frame that lets the overlay draw. Input source, screen and platform outlive a single overlay, so
 * they are put back after use.
 */
#include "publisher/sdk/TesterGUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/input/ScriptedInputSource.h"
#include "engine/log/Debug.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/OverlayGui.h"
#include "platform/java/JavaClasses.h"
#include "publisher/sdk/FPSCounter.h"
#include "publisher/sdk/LBSDK.h"
#include "tests/publisher/sdk/SdkFixture.h"

namespace Vandrel::Lumbra {
namespace {

// Points well inside each corner zone of the default 1080 x 1920 screen (origin bottom left).
const engine::Vector2 TL{100, 1800}, TR{980, 1800}, BL{100, 100}, BR{980, 100};

class TesterGUITest : public Testing::SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        engine.SetInputSource(&input);
        engine::OverlayGui::Reset();
    }
    void TearDown() override {
        // The input source is a member of this fixture and is destroyed before the base class, so
        // the engine must let go of the pointer first.
        engine.SetInputSource(nullptr);
        // The rotation test changes resolution and orientation; the corner points of the other
        // tests hold only for the default portrait screen.
        engine::Screen::Reset();
        SdkFixture::TearDown();
    }

    // Sequence is assigned before the first frame runs, so the overlay starts with it. The default
    // spells the corners as up/down and left/right: UL;DR;UR;DL;UL reads as TL, BR, TR, BL, TL.
    TesterGUI& Overlay(const std::string& sequence = "UL;DR;UR;DL;UL") {
        auto* object = engine::SceneObject::Create("TesterGUI");
        TesterGUI* gui = object->AddComponent<TesterGUI>();
        gui->Sequence = sequence;
        engine.Step(1.0f / 60.0f);
        return *gui;
    }
    // Plays the scripted input to its end, then one more frame.
    void Play() {
        while (!input.IsIdle()) engine.Step(1.0f / 60.0f);
        engine.Step(1.0f / 60.0f);
    }
    void DragThrough(std::vector<engine::Vector2> corners) {
        // The count passed to Drag grows with the path, 30 for each point: five corners give 150,
        // two give 60. Release ends the touch, so two calls of this helper are two separate drags.
        input.Drag(corners, 30 * static_cast<int>(corners.size())).Release();
        Play();
    }

    engine::ScriptedInputSource input;
};

TEST_F(TesterGUITest, TheSequenceDrawnInOneDragTogglesTheOverlay) {
    TesterGUI& gui = Overlay();
    EXPECT_TRUE(gui.Hidden);
    DragThrough({TL, BR, TR, BL, TL});
    EXPECT_FALSE(gui.Hidden);
    EXPECT_TRUE(gui.IsDrawing());
    engine.Step(1.0f / 60.0f);
    EXPECT_NE(engine::OverlayGui::FindButton("Show Video"), nullptr);
    EXPECT_NE(engine::OverlayGui::FindButton("IronSource Testu Suite"), nullptr);
    // The same drag hides the overlay again, so the sequence is a toggle and not just an unlock.
    DragThrough({TL, BR, TR, BL, TL});
    EXPECT_TRUE(gui.Hidden);
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(engine::OverlayGui::FindButton("Show Video"), nullptr);
}

TEST_F(TesterGUITest, OnlyTheLatestCornersOfOneDragCount) {
    TesterGUI& gui = Overlay();
    // Extra corners before the sequence still unlock.
    DragThrough({BR, BL, TL, BR, TR, BL, TL});
    // Seven corners were crossed and the last five are TL, BR, TR, BL, TL, which is the whole
    // default sequence.
    EXPECT_FALSE(gui.Hidden);
    gui.HideTesterGUI();
    // Lifting the finger half way starts the input again.
    DragThrough({TL, BR, TR});
    DragThrough({BL, TL});
    // The two drags together spell the full sequence, so this fails if corners are carried over
    // from one touch to the next.
    EXPECT_TRUE(gui.Hidden);
    // Leaving a corner for the middle and coming back counts it again.
    TesterGUI& twice = gui;
    twice.Sequence = "TL;TL";
    // The overlay has already started with the default sequence, so a changed Sequence has to be
    // parsed again by hand before it counts.
    twice.ParseSequence();
    DragThrough({TL, {540, 960}, TL});
    EXPECT_FALSE(twice.Hidden);
}

TEST_F(TesterGUITest, TheFirstTouchDrivesTheTrackingOnAPhone) {
    const std::string platform = engine::Application::platform();
    // The platform is set before the overlay exists, so it applies from the first frame. It is
    // global, hence the restore straight after the drag.
    engine::Application::SetPlatform("Android");
    TesterGUI& gui = Overlay("TL;BR");
    DragThrough({TL, BR});
    engine::Application::SetPlatform(platform);
    EXPECT_FALSE(gui.Hidden);
}

TEST_F(TesterGUITest, SequencesAreReadLeniently) {
    struct Case {
        std::string sequence;
        std::vector<std::string> parsed;
        std::string error;
    };
    // Letter case is ignored and a single trailing separator is dropped, so "TL;br;" gives TL, BR.
    // A second separator leaves an empty entry, and one bad entry discards the whole list, not
    // just itself. "middle", which has no separator, ends in the same message as an empty text.
    const std::vector<Case> cases = {
        {"ul;dr;ur;dl;ul", {"TL", "BR", "TR", "BL", "TL"}, ""},
        {"TL;br;", {"TL", "BR"}, ""},
        {"BL;;", {}, "Sequence is invalid. Not possible to unlock screen with this sequence."},
        {"TL;XX;BR", {}, "Sequence is invalid. Not possible to unlock screen with this sequence."},
        {"", {}, "Sequence is empty! You must enter a sequence!"},
        {"middle", {}, "Sequence is empty! You must enter a sequence!"},
    };
    TesterGUI& gui = Overlay();
    for (const Case& c : cases) {
        // A new capture for each case keeps the errors of earlier cases out of the counts.
        engine::LogCapture log;
        gui.Sequence = c.sequence;
        gui.ParseSequence();
        // The same overlay is parsed over and over, so a refused case must also clear the corners
        // left by the case before it.
        EXPECT_EQ(gui.sequenceArray, c.parsed) << c.sequence;
        if (c.error.empty()) {
            EXPECT_EQ(log.Count(engine::LogType::Error), 0) << c.sequence;
        } else {
            EXPECT_EQ(log.Count(engine::LogType::Error, c.error), 1) << c.sequence;
        }
    }
    // A refused sequence never unlocks.
    DragThrough({TL, BR, TR, BL, TL});
    // The last case left sequenceArray empty, so the drag that opens a default overlay has nothing
    // to match.
    EXPECT_TRUE(gui.Hidden);
}

TEST_F(TesterGUITest, ARotationRecalculatesTheCornersTwoFramesLater) {
    TesterGUI& gui = Overlay();
    engine::Screen::SetResolution(1920, 1080);
    engine::Screen::SetOrientation(engine::ScreenOrientation::LandscapeLeft);
    // No frame has run since the screen changed, so this is still the portrait value; the first
    // frame must leave it alone and the second replace it.
    const engine::Vector2 before = gui.vTopRight;
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(gui.vTopRight, before);
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(gui.orientation, engine::ScreenOrientation::LandscapeLeft);
    // The top right zone begins at 80% of each side: 1536 by 864 after the rotation, where
    // portrait gives 864 by 1536.
    EXPECT_FLOAT_EQ(gui.vTopRight.x, 0.8f * 1920.0f);
    EXPECT_FLOAT_EQ(gui.vTopRight.y, 0.8f * 1080.0f);
}

TEST_F(TesterGUITest, ASecondOverlayRemovesItself) {
    TesterGUI& first = Overlay();
    engine::SceneObject::Create("TesterGUI")->AddComponent<TesterGUI>();
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(engine::FindObjectsOfType<TesterGUI>().size(), 1u);
    // The earlier overlay wins: Instance still points to it after the newcomer has gone.
    EXPECT_EQ(TesterGUI::Instance, &first);
}

// The facade makes the overlay after a successful remote load that switches it on; each
// button reaches its stand-in.
TEST_F(TesterGUITest, EveryButtonReachesItsService) {
    // Set before the services start, so that the first remote load already brings the switch.
    Stand().analytics().SetRemoteValue("TESTER_GUI_ON", "TRUE");
    StartServices();
    LBSDK::StartLBSDK();
    Run(3.0);
    ASSERT_NE(TesterGUI::Instance, nullptr);
    TesterGUI& gui = *TesterGUI::Instance;
    gui.ShowTesterGUI();
    engine.Step(1.0f / 60.0f);
    // The frame after the click lets the overlay act on it before the caller checks the effect.
    auto press = [this](const char* label) {
        EXPECT_TRUE(engine::OverlayGui::Click(label)) << label;
        engine.Step(1.0f / 60.0f);
    };
    auto called = [this](const std::string& name) {
        auto calls = Stand().mediation().Calls();
        return std::any_of(calls.begin(), calls.end(), [&](const platform::MediationCall& c) { return c.name == name; });
    };
    press("IronSource integration test");
    EXPECT_TRUE(called("ValidateIntegration"));
    press("IronSource Testu Suite");
    EXPECT_TRUE(called("LaunchTestSuite"));
    // Startup has already loaded the remote values, so the test compares with the count before the
    // press.
    const int fetches = Stand().analytics().fetchCount();
    press("Firebase Fetch RemoteConfig");
    EXPECT_EQ(Stand().analytics().fetchCount(), fetches + 1);
    press("Firebase Log Event");
    auto events = Stand().analytics().Events();
    auto test = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.name == "testEvent"; });
    ASSERT_NE(test, events.end());
    EXPECT_EQ(test->params["keyB"], "val2");
    EXPECT_EQ(test->params["keyC"], 15);
    press("Show FPS");
    ASSERT_EQ(engine::FindObjectsOfType<FPSCounter>().size(), 1u);
    EXPECT_FLOAT_EQ(engine::FindObjectsOfType<FPSCounter>().front()->y, 0.75f);
    press("Hide FPS");
    // One frame beyond the one in press lets the removal of the counter take effect before the
    // objects are counted.
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(engine::FindObjectsOfType<FPSCounter>().empty());
    // Forgets the earlier mediation calls, so a ShowRewardedVideo found below must come from this
    // press.
    Stand().mediation().ClearCalls();
    press("Show Video");
    Run(0.5);
    EXPECT_TRUE(called("ShowRewardedVideo"));
    press("Exit Tester Mode");
    EXPECT_TRUE(gui.Hidden);
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(engine::OverlayGui::FindButton("CRASH TEST"), nullptr);
}

TEST_F(TesterGUITest, TheCrashTestEndsTheProcessWithTheCrashRecorded) {
    TesterGUI& gui = Overlay();
    gui.ShowTesterGUI();
    engine.Step(1.0f / 60.0f);
    // The statement runs in a child process, so the crash leaves this test program alive. The
    // child must exit by itself with the given code, and the last argument is matched as a pattern
    // against its standard error output.
    EXPECT_EXIT(
        {
            engine::OverlayGui::Click("CRASH TEST");
            engine.Step(1.0f / 60.0f);
        },
        ::testing::ExitedWithCode(platform::UncaughtExceptionExitCode),
        "FATAL EXCEPTION in thread main: java.lang.Exception: This is a test crash, ignore.");
}

}  // namespace
}  // namespace Vandrel::Lumbra
