/*
 * Drives the engine by hand, one manual step at a time, and checks what the clocks and callbacks
 * report. The fixture tests advance game time through Step or RunFrames and read it back from the
 * static Time functions, while components and hooks record when they were called. The date test
 * needs no fixture: it pins the wall clock, then steps an engine of its own to move it. Hooks, the
 * physics step and the clock overrides are reached through static calls, so each test that sets
 * one undoes it before it ends.
 */
#include <gtest/gtest.h>

#include "engine/core/MainThread.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/loop/DateTime.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

class ClockTest : public engine::testing::EngineFixture {};

TEST_F(ClockTest, GameTimeIsZeroUntilTheFirstFrameAndThenScaled) {
    EXPECT_EQ(Time::time(), 0.0f);
    EXPECT_EQ(Time::frameCount(), 0);
    engine.Step(0.1f);
    EXPECT_FLOAT_EQ(Time::time(), 0.1f);
    Time::SetTimeScale(2.0f);
    engine.Step(0.1f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.2f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    // 0.1 at scale 1 plus 0.1 at scale 2: a new scale counts from the next step on and leaves the
    // time already passed alone.
    EXPECT_FLOAT_EQ(Time::time(), 0.3f);
    EXPECT_EQ(Time::frameCount(), 2);
    // Back at scale 1, the scaled delta below can be compared with the cap itself.
    Time::SetTimeScale(1.0f);
    engine.Step(5.0f);  // a slow frame is capped
    EXPECT_FLOAT_EQ(Time::deltaTime(), Time::maximumDeltaTime());
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 5.0f);
}

TEST_F(ClockTest, RealTimeIsLiveAndCanMoveApartFromGameTime) {
    struct Reader : Component {
        Engine* engine = nullptr;
        float before = 0, after = 0;
        // Runs in both frames and overwrites the readings, so the test sees those of the second
        // frame.
        void OnFrame() override {
            before = Time::realtimeSinceStartup();
            engine->AdvanceRealTime(2.0);
            after = Time::realtimeSinceStartup();
        }
    };
    auto* r = SceneObject::Create("R")->AddComponent<Reader>();
    r->engine = &engine;
    engine.RunFrames(2, 0.25f);
    EXPECT_FLOAT_EQ(r->after - r->before, 2.0f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 4.5f);  // 2 x 0.25 stepped + 2 x 2 moved
    EXPECT_FLOAT_EQ(Time::time(), 0.5f);
}

TEST_F(ClockTest, PauseFreezesScaledTimeAndReachesComponentsAndHooks) {
    struct Listener : Component {
        std::vector<bool> pauses;
        void OnAppPause(bool p) override { pauses.push_back(p); }
    };
    auto* l = SceneObject::Create("L")->AddComponent<Listener>();
    int hookCalls = 0;
    // The hook holds a reference to the local counter, so it must be removed before this test
    // returns.
    Subscription s = Engine::AppPauseHooks().Add([&](bool) { ++hookCalls; });
    engine.Step(0.1f);
    engine.Pause(true);
    engine.RunFrames(3, 0.1f);
    EXPECT_FLOAT_EQ(Time::time(), 0.1f);
    engine.Pause(false);
    engine.Step(0.1f);
    EXPECT_FLOAT_EQ(Time::time(), 0.2f);
    EXPECT_EQ(l->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(hookCalls, 2);
    Engine::AppPauseHooks().Remove(s);
}

TEST_F(ClockTest, FrameStepsRunInOrder) {
    // Static because the local struct's methods and the captureless lambdas cannot name an
    // automatic variable; cleared since it outlives a repeated run.
    static std::vector<std::string> order;
    order.clear();
    struct Stepper : Component {
        void OnStart() override { order.push_back("start"); }
        void OnPhysicsStep() override { order.push_back("physics"); }
        void OnFrame() override {
            order.push_back("frame");
            MainThread::Post([] { order.push_back("queue"); });
        }
        void OnLateFrame() override { order.push_back("late"); }
    };
    SceneObject::Create("S")->AddComponent<Stepper>();
    Engine::SetPhysicsStep([](float) { order.push_back("simulate"); });
    Subscription s = Engine::EndOfFrameHooks().Add([] { order.push_back("end hook"); });
    engine.Step(0.04f);  // two fixed steps of 0.02
    Engine::SetPhysicsStep(nullptr);
    Engine::EndOfFrameHooks().Remove(s);
    EXPECT_EQ(order, (std::vector<std::string>{"start", "physics", "simulate", "physics", "simulate", "frame", "late",
                                               "queue", "end hook"}));
}

TEST(DateTimeTest, ComponentsArithmeticAndTheTestClock) {
    DateTime d(2024, 2, 29, 23, 59, 30);
    EXPECT_EQ(d.Year(), 2024);
    EXPECT_EQ(d.Month(), 2);
    EXPECT_EQ(d.Day(), 29);
    EXPECT_EQ(d.DayOfWeek(), 4);  // a Thursday
    // 23:59:30 plus 45 seconds is 00:00:15 the next day, which is 1 March because 29 February ends
    // the month.
    DateTime later = d.AddSeconds(45);
    EXPECT_EQ(later.Month(), 3);
    EXPECT_EQ(later.Day(), 1);
    EXPECT_DOUBLE_EQ((later - d).TotalSeconds(), 45.0);
    EXPECT_EQ(d.AddDays(1e12), DateTime::MaxValue());  // saturates instead of overflowing

    DateTime::SetUtcNowForTests(DateTime(2030, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc));
    DateTime::SetLocalOffsetForTests(TimeSpan::FromHours(2));
    {
        Engine engine{ClockMode::Manual};
        // Moves the pinned midnight to 00:00:01.5, so UTC shows second 1 and local time, two hours
        // ahead, shows hour 2.
        engine.Step(1.5f);
        EXPECT_EQ(DateTime::UtcNow().Second(), 1);
        EXPECT_EQ(DateTime::Now().Hour(), 2);
    }
    DateTime::SetLocalOffsetForTests(std::nullopt);
    DateTime::UseSystemClock();
    EXPECT_GT(DateTime::UtcNow().Year(), 2020);
}

}  // namespace
}  // namespace engine
