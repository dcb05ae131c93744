// SimpleTimer: pooled one-shot timers on game time, with tags, follow-ups and pause.
//
// Sections:
//   1. Fixture (manual clock, quarter-second frames)
//   2. Firing and take-over
//   3. Cancelling
//   4. Follow-ups
//   5. Pause and resume
//   6. Remaining-time texts
//   7. Pool, handles and faults

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "framework/runtime/SimpleTimer.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using engine::ClockMode;
using engine::Engine;
using engine::LogCapture;
using engine::LogType;
using engine::Time;

// ---- 1. Fixture -------------------------------------------------------------------------

class SimpleTimerTest : public engine::testing::LoggedEngineFixture {
protected:
    static constexpr float kFrame = 0.25f;

    void Frame() { engine.Step(kFrame); }
    void Frames(int n) { engine.RunFrames(n, kFrame); }
    // Runs frames until game time reads `t` (a multiple of the frame).
    void RunTo(float t) {
        while (Time::time() < t) Frame();
    }
    SimpleTimer& runner() { return *SimpleTimer::instance(); }

    std::vector<std::string> fired;
};

// ---- 2. Firing and take-over ------------------------------------------------------------

TEST_F(SimpleTimerTest, TimerFiresAtTheFirstStepAtOrAfterItsTime) {
    Frame();  // game time 0.25
    SimpleTimer::Create(0.5f, [&] { fired.push_back("half"); });
    SimpleTimer::Create(0.6f, [&] { fired.push_back("later"); });
    Frame();
    EXPECT_TRUE(fired.empty());
    Frame();  // 0.75: exactly due
    EXPECT_EQ(fired, std::vector<std::string>{"half"});
    Frame();  // 1.0: past 0.85
    EXPECT_EQ(fired, (std::vector<std::string>{"half", "later"}));
    EXPECT_EQ(runner().numTimers(), 0);
}

TEST_F(SimpleTimerTest, ZeroDelayFiresAtTakeOverWhichIsTheNextStepFromInsideACallback) {
    SimpleTimer::Create(0.0f, [&] {
        fired.push_back("outer");
        SimpleTimer::Create(0.0f, [&] { fired.push_back("inner"); });
    });
    EXPECT_EQ(runner().numTimers(), 0);  // pending ones are not counted
    Frame();
    EXPECT_EQ(fired, std::vector<std::string>{"outer"});
    Frame();
    EXPECT_EQ(fired, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(SimpleTimerTest, TimersDueInOneStepFireInCreationOrder) {
    SimpleTimer::Create(0.5f, [&] { fired.push_back("a"); });
    SimpleTimer::Create(0.3f, [&] { fired.push_back("b"); });
    SimpleTimer::Create(0.4f, [&] { fired.push_back("c"); });
    Frame();
    EXPECT_TRUE(fired.empty());
    Frame();  // game time 0.5: all three are due and fire in the order they were made
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SimpleTimerTest, StoppedGameTimeHoldsLaterTimersButZeroDelayStillFires) {
    Frame();
    Time::SetTimeScale(0.0f);
    SimpleTimer::Create(0.25f, [&] { fired.push_back("later"); });
    SimpleTimer::Create(0.0f, [&] { fired.push_back("now"); });
    Frames(8);
    EXPECT_EQ(fired, std::vector<std::string>{"now"});
    Time::SetTimeScale(1.0f);
    Frame();
    EXPECT_EQ(fired, (std::vector<std::string>{"now", "later"}));
}

// ---- 3. Cancelling ----------------------------------------------------------------------

TEST_F(SimpleTimerTest, CancelByTagReachesOnlyRunningTimersWithThatTag) {
    SimpleTimer::Create(1.0f, [&] { fired.push_back("pending-when-cancelled"); }, "round");
    SimpleTimer::Create(1.0f, [&] { fired.push_back("untagged"); });
    SimpleTimer::CancelTimers("round");
    SimpleTimer::CancelTimers("");
    Frame();
    SimpleTimer::Create(1.0f, [&] { fired.push_back("running-when-cancelled"); }, "hud");
    Frame();
    SimpleTimer::CancelTimers("hud");
    Frames(8);
    EXPECT_EQ(fired, (std::vector<std::string>{"pending-when-cancelled", "untagged"}));
}

TEST_F(SimpleTimerTest, CancelThroughTheHandleFinishesAtOnceAndDropsTheTimerAtTheNextStep) {
    auto handle = SimpleTimer::Create(0.25f, [&] { fired.push_back("x"); });
    Frame();
    EXPECT_EQ(fired.size(), 1u);
    auto second = SimpleTimer::Create(1.0f, [&] { fired.push_back("y"); });
    second.Cancel();  // also works while pending
    EXPECT_TRUE(second.isFinished());
    Frames(8);
    EXPECT_EQ(fired, std::vector<std::string>{"x"});
    EXPECT_TRUE(handle.isFinished());
}

// ---- 4. Follow-ups ----------------------------------------------------------------------

TEST_F(SimpleTimerTest, ThenCountsFromTheExecutionTimeEvenWhenCalledLate) {
    RunTo(3.0f);
    auto first = SimpleTimer::Create(7.0f, [] {});  // due at 10
    auto next = first.Then(1.0f, [] {});
    EXPECT_FLOAT_EQ(next.remainingTime(), 8.0f);  // due at 11

    // Chained inside the first's callback, which runs at 3.25 for a timer due at 3.1: the
    // follow-up is due at 3.6, not 3.75, and fires on the first frame at or after it.
    float secondAt = 0.0f;
    SimpleTimer::TimerHandle late;
    late = SimpleTimer::Create(0.1f, [&] { late.Then(0.5f, [&] { secondAt = Time::time(); }); });
    Frames(2);
    EXPECT_EQ(secondAt, 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(secondAt, 3.75f);
}

TEST_F(SimpleTimerTest, ThenOnAnEndedTimerCountsFromNowNotFromTheRecordsNextUser) {
    auto ended = SimpleTimer::Create(0.0f, [] {});
    Frame();
    auto reuser = SimpleTimer::Create(100.0f, [] {});  // takes the same record
    auto next = ended.Then(2.0f, [] {});
    EXPECT_FLOAT_EQ(next.remainingTime(), 2.0f);
    EXPECT_FLOAT_EQ(reuser.remainingTime(), 100.0f);
}

// ---- 5. Pause and resume ----------------------------------------------------------------

TEST_F(SimpleTimerTest, PauseMovesRunningTimersByTheTimeAwayOnce) {
    RunTo(4.75f);
    auto running = SimpleTimer::Create(3.25f, [&] { fired.push_back("running"); });  // due at 8
    Frame();              // game time 5: taken over
    engine.Focus(false);  // the pause begins at 5
    auto pending = SimpleTimer::Create(3.0f, [&] { fired.push_back("pending"); });  // due at 8
    RunTo(7.0f);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(runner().numTimers(), 1) << "nothing is taken over while paused";
    engine.Focus(true);
    runner().OnAppPause(false);  // the return's second report moves nothing more
    EXPECT_FLOAT_EQ(running.remainingTime(), 3.0f);  // due at 10
    EXPECT_FLOAT_EQ(pending.remainingTime(), 1.0f);  // still pending: not moved
    RunTo(10.0f);
    EXPECT_EQ(fired, (std::vector<std::string>{"pending", "running"}));
}

TEST_F(SimpleTimerTest, SecondPauseReportMovesTheStartOfThePause) {
    RunTo(1.0f);
    auto timer = SimpleTimer::Create(2.0f, [] {});  // due at 3
    Frame();
    runner().OnAppFocus(false);  // at 1.25
    Frames(2);
    runner().OnAppPause(true);  // at 1.75: the pause now counts from here
    Frames(2);
    runner().OnAppPause(false);  // at 2.25
    EXPECT_FLOAT_EQ(timer.remainingTime(), 0.75f + 0.5f);
}

// ---- 6. Remaining-time texts ------------------------------------------------------------

TEST_F(SimpleTimerTest, RemainingTimeTexts) {
    struct Case {
        float delay;
        const char* minutesSeconds;
        const char* seconds;
    };
    const Case cases[] = {
        {75.4f, "1:15", "76"}, {9.0f, "0:09", "9"},    {3725.0f, "2:05", "3725"},
        {4.2f, "0:04", "5"},   {59.9996f, "1:00", "60"}, {0.0f, "0:00", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        auto t = SimpleTimer::Create(c.delay, [] {});
        EXPECT_EQ(t.timeRemainingString(), c.minutesSeconds);
        EXPECT_EQ(t.timeRemainingStringSeconds(), c.seconds);
    }
    // A due timer's span is negative, and its texts show it with the parts' signs.
    Frame();
    const Case overdue[] = {{-5.0f, "0:-05", "-5"}, {-75.4f, "-1:-15", "-75"}, {-0.3f, "0:00", "0"}};
    for (const Case& c : overdue) {
        SCOPED_TRACE(c.delay);
        auto due = SimpleTimer::Create(c.delay, [] {});
        EXPECT_LT(due.remainingTime(), 0.0f);
        EXPECT_EQ(due.timeRemainingString(), c.minutesSeconds);
        EXPECT_EQ(due.timeRemainingStringSeconds(), c.seconds);
    }
}

// ---- 7. Pool, handles and faults --------------------------------------------------------

TEST_F(SimpleTimerTest, PoolIsMadeUpFrontAndEndedTimersGiveTheirRecordsBack) {
    EXPECT_EQ(runner().poolSize(), SimpleTimer::MAX_TIMERS);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < SimpleTimer::MAX_TIMERS; ++i) SimpleTimer::Create(0.0f, nullptr);
        Frame();
    }
    EXPECT_EQ(runner().poolSize(), SimpleTimer::MAX_TIMERS);
    EXPECT_EQ(runner().numTimers(), 0);
}

TEST_F(SimpleTimerTest, StaleHandleCannotCancelOrReadTheTimerThatReusedItsRecord) {
    auto stale = SimpleTimer::Create(0.0f, [] {});
    SimpleTimer::Timer* record = stale.Get();
    Frame();
    auto reuser = SimpleTimer::Create(1.0f, [&] { fired.push_back("reuser"); });
    ASSERT_EQ(reuser.Get(), record);
    EXPECT_TRUE(stale.isFinished());
    EXPECT_EQ(stale.remainingTime(), 0.0f);
    stale.Cancel();
    EXPECT_FALSE(reuser.isFinished());
    Frames(4);
    EXPECT_EQ(fired, std::vector<std::string>{"reuser"});
}

TEST_F(SimpleTimerTest, ThrowingCallbackIsLoggedFiresOnceAndTheOthersStillFire) {
    int throws = 0;
    SimpleTimer::Create(0.0f, [&] {
        ++throws;
        throw std::runtime_error("timer fault");
    });
    SimpleTimer::Create(0.0f, [&] { fired.push_back("after"); });
    Frames(3);
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(fired, std::vector<std::string>{"after"});
    EXPECT_EQ(log.Count(LogType::Exception, "timer fault"), 1);
}

}  // namespace
}  // namespace Tavik::Core
