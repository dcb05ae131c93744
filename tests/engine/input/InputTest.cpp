#include <gtest/gtest.h>

#include "engine/input/ScriptedInputSource.h"
#include "engine/loop/Engine.h"

namespace engine {
namespace {

TEST(InputTest, ScriptedPressDragReleaseGivesEdgesPositionsAndTouchPhases) {
    Engine engine{ClockMode::Manual};
    ScriptedInputSource script;
    engine.SetInputSource(&script);
    script.Press({10, 10}).Drag({{10, 10}, {30, 10}}, 2).Release().PressKey(KeyCode::Escape);

    engine.Step(0.1f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

    engine.Step(0.1f);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(20, 10, 0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);

    engine.Step(0.1f);
    EXPECT_EQ(Input::mousePosition(), Vector3(30, 10, 0));

    engine.Step(0.1f);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    engine.Step(0.1f);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    engine.Step(0.1f);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_TRUE(script.IsIdle());
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch
}

TEST(InputTest, ASecondFingerIsTheNextTouchAndNeverMovesThePointer) {
    Engine engine{ClockMode::Manual};
    ScriptedInputSource script;
    engine.SetInputSource(&script);
    script.Pinch({40, 10}, {30, 10}, {60, 10}, {80, 10}, 2).Release().ReleaseSecond();

    engine.Step(0.1f);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(60, 10));

    engine.Step(0.1f);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(70, 10));
    EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vector2(10, 0));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::mousePosition(), Vector3(35, 10, 0));

    engine.Step(0.1f);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(30, 10));
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(80, 10));

    // The pointer lifts first; the second finger alone is then the only touch.
    engine.Step(0.1f);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    engine.Step(0.1f);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    engine.Step(0.1f);
    EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
}  // namespace engine
