/*
 * Checks when the host service runs posted work, delayed calls, routines and application events,
 * moving the engine one frame at a time. Whether posted work runs at once or waits for a frame
 * depends on the calling thread, so the setup records the main thread before starting the host.
 * Tests that need queued work therefore post it from other threads and join them before stepping.
 */
#include "publisher/core/threading/ComponentHostService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "tests/support/EngineFixture.h"

namespace Mirelo {
namespace {

class ComponentHostServiceTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        // Must run on the test's own thread, the one that later steps the engine.
        ThreadUtility::SetMainThreadId();
        host.Initialize();
        ASSERT_NE(host.behaviour(), nullptr);
    }
    void Frame() { engine.Step(1.0f / 60.0f); }

    // As a member of the derived fixture, it is destroyed before the base fixture's members.
    ComponentHostService host;
};

TEST_F(ComponentHostServiceTest, WorkPostedFromTenThreadsRunsOnTheMainThreadNextFrameInOrderPerThread) {
    constexpr int kThreads = 10;
    constexpr int kPerThread = 50;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::pair<int, int>> ran;  // (thread, sequence); (-1, -1) marks the frame event
    bool offMainThread = false;
    host.Frame().Add([&] { ran.emplace_back(-1, -1); });

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                ThreadUtility::ExecuteOnMainThread([&, t, i] {
                    // Neither variable has a lock; this relies on the queued work running on one
                    // thread.
                    if (std::this_thread::get_id() != mainThread) offMainThread = true;
                    ran.emplace_back(t, i);
                });
            }
        });
    }
    // Joining first puts all 500 items in the queue before the frame, so the single frame below
    // must run every one of them.
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(ran.empty());

    Frame();
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kPerThread + 1));
    // The frame event comes ahead of the posted work.
    EXPECT_EQ(ran.front(), std::make_pair(-1, -1));
    EXPECT_FALSE(offMainThread);
    // Holds the sequence number due next from each thread. Threads may interleave freely: (2,0),
    // (5,0), (2,1) passes, but (2,1) before (2,0) does not.
    std::vector<int> next(kThreads, 0);
    for (std::size_t k = 1; k < ran.size(); ++k) {
        const auto [t, i] = ran[k];
        ASSERT_GE(t, 0);
        EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++) << "thread " << t;
    }
}

TEST_F(ComponentHostServiceTest, WorkPostedFromTheMainThreadRunsAtOnce) {
    bool ran = false;
    ThreadUtility::ExecuteOnMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(ComponentHostServiceTest, WorkPostedWhileADrainRunsWaitsForTheNextFrame) {
    int runs = 0;
    std::thread([&] {
        ThreadUtility::ExecuteOnMainThread([&] {
            ++runs;
            // The inner thread is needed because a post from the main thread would run at once.
            // Joining it here ensures that the second item is queued while the first is still
            // running.
            std::thread([&] { ThreadUtility::ExecuteOnMainThread([&] { ++runs; }); }).join();
        });
    }).join();
    Frame();
    EXPECT_EQ(runs, 1);
    Frame();
    EXPECT_EQ(runs, 2);
}

TEST_F(ComponentHostServiceTest, InvokeAfterFiresOnceTheScaledTimeHasPassedAndCanBeCancelled) {
    int fired = 0;
    int firedAtFrame = -1;
    int frame = 0;
    host.InvokeAfter([&] {
        ++fired;
        firedAtFrame = frame;
    }, 0.5f);
    int cancelledFired = 0;
    const DelayedCallHandle cancelled = host.InvokeAfter([&] { ++cancelledFired; }, 0.5f);
    // At 1/60 per frame, 0.5 is reached after 30 frames; 31 allows for rounding. Running on to 40
    // shows that the call does not repeat. The callback reads this loop's counter by reference.
    for (frame = 1; frame <= 40; ++frame) {
        if (frame == 10) {
            EXPECT_TRUE(host.CancelInvokeAfter(cancelled));
        }
        Frame();
    }
    EXPECT_EQ(fired, 1);
    EXPECT_GE(firedAtFrame, 30);
    EXPECT_LE(firedAtFrame, 31);
    EXPECT_EQ(cancelledFired, 0);

    // Zero still waits one frame.
    bool zero = false;
    host.InvokeAfterRealtime([&] { zero = true; }, 0.0f);
    EXPECT_FALSE(zero);
    Frame();
    EXPECT_TRUE(zero);

    engine::LogCapture log;
    EXPECT_FALSE(host.CancelInvokeAfter(DelayedCallHandle{9999}));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Could not find delegate. Impossible to cancel invokation."), 1);
}

// Counts 1 before its first wait and 3 at its end. The counter is held by pointer, so it must
// outlive the routine.
engine::Routine TwoFrames(int* steps) {
    ++*steps;
    co_await engine::NextFrame{};
    ++*steps;
    co_await engine::NextFrame{};
    ++*steps;
}

TEST_F(ComponentHostServiceTest, RoutinesRunOnTheHostAndReportTheirEnd) {
    int steps = 0;
    int done = 0;
    host.StartRoutine(TwoFrames(&steps), [&] { ++done; });
    int stoppedSteps = 0;
    int stoppedDone = 0;
    const engine::RoutineHandle stopped = host.StartRoutine(TwoFrames(&stoppedSteps), [&] { ++stoppedDone; });
    Frame();
    // By now the routine has counted once when started and once in the frame. Stopping it prevents
    // the third count and also the end callback.
    host.StopRoutine(stopped);
    Frame();
    Frame();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(stoppedSteps, 2);
    EXPECT_EQ(stoppedDone, 0);

    // Once the host is stopped, new requests yield invalid handles.
    host.Deinitialize();
    EXPECT_FALSE(host.StartRoutine(TwoFrames(&steps)).IsValid());
    EXPECT_FALSE(host.InvokeAfter([] {}, 1.0f).IsValid());
}

TEST_F(ComponentHostServiceTest, ApplicationEventsReachSubscribers) {
    std::vector<std::string> seen;
    host.ApplicationPause().Add([&](bool paused) { seen.push_back(paused ? "pause" : "resume"); });
    host.ApplicationFocus().Add([&](bool focused) { seen.push_back(focused ? "focus" : "blur"); });
    host.LateFrame().Add([&] { seen.push_back("late"); });
    // Each flag must arrive unchanged, true as "pause" and false as "blur", and both come before
    // the frame's late event.
    engine.Pause(true);
    engine.Focus(false);
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "blur", "late"}));
}

}  // namespace
}  // namespace Mirelo
