// SimpleUIJoystick through the engine's scripted pointer: a press over a button does not start
// it, a drag of a quarter pad width is full deflection on that axis and never more, release
// zeroes the vector in the same frame, and disabling hides the pad.

#include <gtest/gtest.h>

#include "engine/input/ScriptedInputSource.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "game/play/SimpleUIJoystick.h"
#include "tests/support/EngineFixture.h"

namespace {

// Drives the joystick through a scripted pointer on a canvas that also holds a button. The
// constructor builds the canvas, the button in the bottom left corner and a joystick of root, area
// and handle, then runs one frame to start them. Each pointer change takes effect only when a
// frame runs, so the tests follow every press, move or release with Frame before they read the
// stick.
class SimpleUIJoystickTest : public engine::testing::EngineFixture {
protected:
    SimpleUIJoystickTest() {
        // The scripted source is connected before the event system exists, so no frame reads
        // another pointer.
        engine.SetInputSource(&input);
        engine::Screen::SetResolution(1080, 1920);
        engine::SceneObject::Create("Event System")->AddComponent<engine::EventSystem>();
        engine::SceneObject* canvasObject = engine::UI::CreateElement("Canvas");
        auto* canvas = canvasObject->AddComponent<engine::Canvas>();
        // One canvas unit is one pixel in this mode, so pointer positions and pad sizes can be
        // compared directly.
        canvas->scaleMode = engine::CanvasScaleMode::ConstantPixelSize;
        engine::SceneObject* button = engine::UI::CreateElement("Button", canvasObject->transform());
        auto* rect = static_cast<engine::RectTransform*>(button->transform());
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetSizeDelta({200, 200});
        // With both anchors in the corner, the button covers 0 to 200 on both axes, and a press at
        // (100, 100) lands in its middle.
        rect->SetAnchoredPosition({100, 100});
        button->AddComponent<engine::UIImage>();
        button->AddComponent<engine::UIButton>();

        engine::SceneObject* joystickObject = engine::UI::CreateElement("Joystick", canvasObject->transform());
        // Inactive until root, area and handle are assigned, since the component needs them when
        // it starts.
        joystickObject->SetActive(false);
        joystick = joystickObject->AddComponent<SimpleUIJoystick>();
        engine::SceneObject* root = engine::UI::CreateElement("Root", joystickObject->transform());
        // The pad is 400 wide: a quarter, 100 pixels, is full deflection, and half, 200, is the
        // knob's reach.
        static_cast<engine::RectTransform*>(root->transform())->SetSizeDelta({400, 400});
        engine::SceneObject* area = engine::UI::CreateElement("Area", root->transform());
        engine::SceneObject* handle = engine::UI::CreateElement("Handle", area->transform());
        joystick->root = static_cast<engine::RectTransform*>(root->transform());
        joystick->area = static_cast<engine::RectTransform*>(area->transform());
        joystick->handle = static_cast<engine::RectTransform*>(handle->transform());
        joystickObject->SetActive(true);
        engine.RunFrames(1);
    }

    void Frame() { engine.RunFrames(1); }

    engine::ScriptedInputSource input;
    SimpleUIJoystick* joystick = nullptr;
};

TEST_F(SimpleUIJoystickTest, APressOverTheInterfaceDoesNotStartIt) {
    EXPECT_FALSE(joystick->area->sceneObject()->activeSelf());
    input.Press({100, 100});
    Frame();
    EXPECT_FALSE(joystick->isActive());
    // The pointer leaves the button while still pressed. The joystick must stay off, because where
    // the press began decides, not where the drag goes.
    input.MoveTo({300, 100});
    Frame();
    EXPECT_FALSE(joystick->isActive());
    EXPECT_EQ(joystick->joystickPosition(), engine::Vector2());
}

TEST_F(SimpleUIJoystickTest, AQuarterPadWidthIsFullDeflectionAndReleaseZeroes) {
    input.Press({540, 900});
    Frame();
    ASSERT_TRUE(joystick->isActive());
    EXPECT_TRUE(joystick->area->sceneObject()->activeSelf());
    // The pad comes to the finger: its root moves to the point of the press, and deflection is
    // measured from there.
    EXPECT_EQ(joystick->root->position(), engine::Vector3(540, 900, 0));
    struct Case {
        engine::Vector2 at;
        engine::Vector2 expected;
    };
    // Offsets are divided by 100: 590 - 540 = 50 gives 0.5. The last case is (300, 300), or (3,
    // 3), whose length is cut to 1, leaving about 0.707 on each axis. Capping each axis alone
    // would give (1, 1).
    const Case cases[] = {
        {{590, 900}, {0.5f, 0.0f}},     // half of the quarter width (100 px)
        {{640, 900}, {1.0f, 0.0f}},     // a quarter of the pad: full
        {{1000, 900}, {1.0f, 0.0f}},    // beyond: still 1
        {{540, 800}, {0.0f, -1.0f}},    // down
        {{840, 1200}, {0.70710677f, 0.70710677f}},  // diagonal: length capped, direction kept
    };
    for (const Case& c : cases) {
        input.MoveTo(c.at);
        Frame();
        EXPECT_NEAR(joystick->joystickPosition().x, c.expected.x, 1e-5f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(joystick->joystickPosition().y, c.expected.y, 1e-5f) << c.at.x << "," << c.at.y;
    }
    // A full deflection puts the knob half a pad width from the centre.
    input.MoveTo({640, 900});
    Frame();
    // The knob travels twice as far as the pointer: 100 pixels of drag move it 200.
    EXPECT_NEAR(joystick->handle->localPosition().x, 200.0f, 1e-4f);
    input.Release();
    // A single frame after the release has to be enough to clear the vector and hide the pad.
    Frame();
    EXPECT_FALSE(joystick->isActive());
    EXPECT_EQ(joystick->joystickPosition(), engine::Vector2());
    EXPECT_FALSE(joystick->area->sceneObject()->activeSelf());
}

TEST_F(SimpleUIJoystickTest, DisablingHidesThePadAndForgetsThePress) {
    input.Press({540, 900});
    Frame();
    // The pointer is still down here and stays down when the joystick is enabled again. The old
    // press must not resume; both checks run without a frame in between.
    joystick->SetEnabled(false);
    EXPECT_FALSE(joystick->area->sceneObject()->activeSelf());
    joystick->SetEnabled(true);
    EXPECT_FALSE(joystick->isActive());
}

}  // namespace
