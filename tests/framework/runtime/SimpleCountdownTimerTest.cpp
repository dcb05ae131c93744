// SimpleCountdownTimer: pooled countdowns in whole seconds of game time.
//
// Sections:
//   1. Fixture (manual clock, one-second frames unless a test says otherwise)
//   2. Counting
//   3. Fractions and texts
//   4. Cancelling, pool and handles

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "framework/runtime/SimpleCountdownTimer.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using engine::ClockMode;
using engine::Engine;
using engine::Time;
using Handle = SimpleCountdownTimer::CountdownHandle;

// ---- 1. Fixture -------------------------------------------------------------------------

class SimpleCountdownTimerTest : public engine::testing::LoggedEngineFixture {
protected:
    // Frames of several seconds must reach game time whole.
    void SetUp() override { Time::SetMaximumDeltaTime(10.0f); }
    void Second() { engine.Step(1.0f); }
    void Seconds(int n) { engine.RunFrames(n, 1.0f); }
    // Returns the current runner, whose counts show whether timers are still running or pending.
    SimpleCountdownTimer& runner() { return *SimpleCountdownTimer::instance(); }

    // Records every callback as text, so the order of ticks and completion shows.
    std::function<void(const Handle&)> Tick() {
        // The count is read from the handle inside the callback, so the text shows what a tick
        // observes at that moment.
        return [this](const Handle& h) { events.push_back("tick " + std::to_string(h.remainingSeconds())); };
    }
    std::function<void()> Done() {
        return [this] { events.push_back("done"); };
    }

    // Ticks and completions share one list, so comparing it checks their order as well as their
    // number.
    std::vector<std::string> events;
};

// ---- 2. Counting ------------------------------------------------------------------------

TEST_F(SimpleCountdownTimerTest, CountsDownTickingAtOnceAndEverySecondThenCompletes) {
    SimpleCountdownTimer::Create(3, Tick(), Done());
    // The first tick comes from inside Create and shows the full count, before a second has
    // passed.
    EXPECT_EQ(events, std::vector<std::string>{"tick 3"});
    // Three seconds finish the count; the other two would reveal a tick or a completion after the
    // end.
    Seconds(5);
    EXPECT_EQ(events, (std::vector<std::string>{"tick 3", "tick 2", "tick 1", "tick 0", "done"}));
    EXPECT_EQ(runner().numTimers(), 0);
}

TEST_F(SimpleCountdownTimerTest, ZeroSecondsTicksZeroAtOnceThenMinusOneAndCompletes) {
    auto h = SimpleCountdownTimer::Create(0, Tick(), Done());
    // Nothing to count from: the fraction reads as finished rather than dividing by zero.
    EXPECT_EQ(h.dt(), 0.0f);
    EXPECT_EQ(h.inverseDt(), 1.0f);
    // Create does not complete a count of zero. The next second lowers it to -1 and ticks, and a
    // count at or below zero then completes.
    Second();
    EXPECT_EQ(events, (std::vector<std::string>{"tick 0", "tick -1", "done"}));
}

TEST_F(SimpleCountdownTimerTest, TickThatRaisesTheCountKeepsItRunning) {
    bool extended = false;
    SimpleCountdownTimer::Create(
        1,
        [&](const Handle& h) {
            // The flag limits the raise to one. Without it each arrival at 0 would set the count
            // to 2 again and the timer would never complete.
            if (h.remainingSeconds() == 0 && !extended) {
                extended = true;
                h.SetRemainingSeconds(2);
            }
        },
        Done());
    // The first second reaches 0 and the tick raises the count to 2; the second one lowers it to
    // 1. Completion is decided after the tick, from the count the tick left behind.
    Seconds(2);
    EXPECT_TRUE(events.empty());
    // The third second reaches 0 again, and now nothing raises it.
    Seconds(2);
    EXPECT_EQ(events, std::vector<std::string>{"done"});
}

TEST_F(SimpleCountdownTimerTest, OneSecondAtMostIsCountedPerFrameMeasuredFromTheLastCount) {
    SimpleCountdownTimer::Create(5, Tick());
    // Three seconds pass in one frame but the count drops by one, from 5 to 4; the other two are
    // not made up later.
    engine.Step(3.0f);
    EXPECT_EQ(events.back(), "tick 4");
    engine.Step(1.5f);
    EXPECT_EQ(events.back(), "tick 3");
    engine.Step(0.75f);  // only 0.75 s since the last count: the 0.5 left over is lost
    // With the leftover carried over, 0.5 + 0.75 would have made a full second and the count would
    // be 2 here.
    EXPECT_EQ(events.back(), "tick 3");
    // 0.75 + 0.25 completes exactly one second since the last count.
    engine.Step(0.25f);
    EXPECT_EQ(events.back(), "tick 2");
}

TEST_F(SimpleCountdownTimerTest, CountdownStandsStillWithGameTime) {
    SimpleCountdownTimer::Create(2, Tick());
    Time::SetTimeScale(0.0f);
    Seconds(4);
    // The one entry is the tick from inside Create.
    EXPECT_EQ(events, std::vector<std::string>{"tick 2"});
}

// ---- 3. Fractions and texts -------------------------------------------------------------

TEST_F(SimpleCountdownTimerTest, FractionsAndTextsFollowTheCount) {
    struct Case {
        int seconds;
        const char* minutesSeconds;
        const char* secondsOnly;
    };
    // Seconds are padded to two digits, so 9 reads 0:09. The minutes are those within the hour:
    // 3725 is 1 hour, 2 minutes and 5 seconds and reads 2:05, while the seconds-only text keeps
    // the whole number.
    for (const Case& c : {Case{75, "1:15", "75"}, Case{9, "0:09", "9"}, Case{3725, "2:05", "3725"}}) {
        SCOPED_TRACE(c.seconds);
        auto h = SimpleCountdownTimer::Create(c.seconds);
        EXPECT_EQ(h.timeRemainingString(), c.minutesSeconds);
        EXPECT_EQ(h.timeRemainingStringSecondsOnly(), c.secondsOnly);
    }
    auto h = SimpleCountdownTimer::Create(4);
    EXPECT_EQ(h.dt(), 1.0f);
    EXPECT_EQ(h.inverseDt(), 0.0f);
    Second();
    // Remaining over starting seconds: 3 of 4 is 0.75, and the inverse is what is left up to 1.
    EXPECT_EQ(h.dt(), 0.75f);
    EXPECT_EQ(h.inverseDt(), 0.25f);
    // A count pushed past its start stays within 0..1; one below zero shows its sign.
    h.SetRemainingSeconds(8);
    // 8 of 4 would be 2 without the limit. The starting count stays at 4 when the remaining
    // seconds are set.
    EXPECT_EQ(h.dt(), 1.0f);
    h.SetRemainingSeconds(-3);
    EXPECT_EQ(h.dt(), 0.0f);
    EXPECT_EQ(h.timeRemainingString(), "0:-03");
    EXPECT_EQ(h.timeRemainingStringSecondsOnly(), "-3");
    h.SetRemainingSeconds(-61);
    // Minutes and seconds each carry their own sign: -61 splits into -1 minute and -1 second.
    EXPECT_EQ(h.timeRemainingString(), "-1:-01");
}

// ---- 4. Cancelling, pool and handles ----------------------------------------------------

TEST_F(SimpleCountdownTimerTest, CancelByTagAndHandleStopEveryLaterCallback) {
    SimpleCountdownTimer::Create(3, Tick(), Done(), "pending");
    SimpleCountdownTimer::CancelTimers("pending");  // not taken over yet: not reached
    SimpleCountdownTimer::CancelTimers("");
    auto byHandle = SimpleCountdownTimer::Create(3, nullptr, [this] { events.push_back("handle done"); });
    Second();
    // Created after the first second, this timer is taken over during the next one, which is what
    // lets the cancel by tag reach it.
    SimpleCountdownTimer::Create(3, nullptr, [this] { events.push_back("tagged done"); }, "hud");
    Second();
    SimpleCountdownTimer::CancelTimers("hud");
    byHandle.Cancel();
    // A cancelled countdown reads as finished at once, though its completion callback will not
    // run.
    EXPECT_TRUE(byHandle.isFinished());
    Seconds(5);
    // The untouched timer counts to its end, and neither "handle done" nor "tagged done" appears.
    EXPECT_EQ(events, (std::vector<std::string>{"tick 3", "tick 2", "tick 1", "tick 0", "done"}));
    EXPECT_EQ(runner().numTimers(), 0);
}

TEST_F(SimpleCountdownTimerTest, StaleHandleFromATickCannotReachTheCountdownThatReusedItsRecord) {
    Handle kept;
    // The first tick runs inside Create, so the handle copied from it is already set on the next
    // line.
    SimpleCountdownTimer::Create(1, [&](const Handle& h) { kept = h; });
    SimpleCountdownTimer::Timer* record = kept.Get();
    EXPECT_EQ(runner().poolSize(), SimpleCountdownTimer::MAX_TIMERS);
    Seconds(2);
    EXPECT_TRUE(kept.isFinished());
    // The copy has outlived its countdown: it resolves to nothing and reads as finished.
    EXPECT_EQ(kept.Get(), nullptr);

    auto reuser = SimpleCountdownTimer::Create(5, nullptr, Done());
    ASSERT_EQ(reuser.Get(), record) << "the pool hands out the record just returned";
    kept.Cancel();
    // The harsher of the two calls: reaching the shared record with a count of 0 would end the new
    // countdown at its next second.
    kept.SetRemainingSeconds(0);
    EXPECT_EQ(reuser.remainingSeconds(), 5);
    EXPECT_FALSE(reuser.isFinished());
    Seconds(6);
    EXPECT_EQ(events, std::vector<std::string>{"done"});
    // Two countdowns one after the other used the same record, so the pool never had to grow.
    EXPECT_EQ(runner().poolSize(), SimpleCountdownTimer::MAX_TIMERS);
}

}  // namespace
}  // namespace Tavik::Core
