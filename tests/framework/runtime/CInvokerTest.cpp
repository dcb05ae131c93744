// CInvoker: delayed and repeating calls on the real-time clock.
//
// Sections:
//   1. Fixture (manual clock; real time moved apart from game time where it matters)
//   2. Timing: first due time, repetition intervals, real versus game time
//   3. Take-over: pending calls, same-frame versus next-frame, order
//   4. Cancelling, counting and look-ups by id
//   5. Faults and lifetime

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "framework/runtime/CInvoker.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using engine::ClockMode;
using engine::Engine;
using engine::LogCapture;
using engine::LogType;
using engine::Time;

// ---- 1. Fixture -------------------------------------------------------------------------

class CInvokerTest : public engine::testing::LoggedEngineFixture {
protected:
    // Frames of a quarter second keep every clock reading exact in binary.
    static constexpr float kFrame = 0.25f;

    void Frame() { engine.Step(kFrame); }
    void Frames(int n) { engine.RunFrames(n, kFrame); }
    // Puts game time past 0, so that later calls count their delay from now.
    void Begin() { Frame(); }

};

// ---- 2. Timing --------------------------------------------------------------------------

TEST_F(CInvokerTest, RepeatingCallRunsItsCountWithIntervalsFromTheEndOfEachRun) {
    Begin();  // real time 0.25
    std::vector<float> ranAt;
    CInvoker::InvokeDelayedRepeating(
        [&] {
            ranAt.push_back(Time::realtimeSinceStartup());
            engine.AdvanceRealTime(0.5);  // a slow callback: the next interval starts after it
        },
        1.0f, 3, "x");
    Frames(20);
    // Due at 1.25; each run ends 0.5 s later and the next is due 1 s after that end, on the
    // first frame at or past it.
    ASSERT_EQ(ranAt.size(), 3u);
    EXPECT_FLOAT_EQ(ranAt[0], 1.25f);
    EXPECT_FLOAT_EQ(ranAt[1], 1.25f + 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(ranAt[2], 2.75f + 0.5f + 1.0f);
    EXPECT_FALSE(CInvoker::HasTimer("x"));
}

TEST_F(CInvokerTest, LastRunRemovesTheCallInTheSameStep) {
    Begin();
    int runs = 0;
    CInvoker::InvokeDelayedRepeating([&] { ++runs; }, 0.0f, 2, "two");
    Frame();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(CInvoker::HasTimer("two"));
    Frame();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(CInvoker::HasTimer("two"));
}

TEST_F(CInvokerTest, ALateFrameFiresAtMostOnceWithoutCatchingUp) {
    Begin();
    int runs = 0;
    CInvoker::InvokeDelayedRepeating([&] { ++runs; }, 1.0f, 10);
    Frame();  // taken over, not due yet
    engine.Step(5.0f);
    EXPECT_EQ(runs, 1);
    Frame();  // re-armed from the late run, so not due again yet
    EXPECT_EQ(runs, 1);
    Frames(3);
    EXPECT_EQ(runs, 2);
}

TEST_F(CInvokerTest, RunsOnRealTimeWhileGameTimeStandsStill) {
    Begin();
    Time::SetTimeScale(0.0f);
    engine.Pause(true);
    bool ran = false;
    CInvoker::InvokeDelayed([&] { ran = true; }, 1.0f);
    Frames(3);
    EXPECT_FALSE(ran);
    Frame();  // one second of real time has passed, no game time at all
    EXPECT_TRUE(ran);
    EXPECT_FLOAT_EQ(Time::time(), kFrame);
    engine.Pause(false);
    Time::SetTimeScale(1.0f);
}

TEST_F(CInvokerTest, CallQueuedWhileGameTimeIsZeroCountsFromProcessStart) {
    // The first scene is set up 5 s after the process started: a 2 s call is already due at
    // the first step, and a 7 s one waits until the clock reads 7.
    engine.AdvanceRealTime(5.0);
    std::vector<std::string> ran;
    CInvoker::InvokeDelayed([&] { ran.push_back("short"); }, 2.0f);
    CInvoker::InvokeDelayed([&] { ran.push_back("long"); }, 7.0f);
    EXPECT_EQ(CInvoker::Instance().pending()[0].executeAtTime, 2.0);
    Frame();
    EXPECT_EQ(ran, std::vector<std::string>{"short"});
    engine.RunUntil([&] { return ran.size() == 2; }, 100, kFrame);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 7.0f);
}

TEST_F(CInvokerTest, CallQueuedOnceGameTimeRunsCountsFromNow) {
    engine.AdvanceRealTime(5.0);
    Begin();  // real time 5.25, game time 0.25
    CInvoker::InvokeDelayed([] {}, 2.0f);
    EXPECT_EQ(CInvoker::Instance().pending()[0].executeAtTime, 7.25);
}

TEST_F(CInvokerTest, RealDeltaTimeIsTheRealTimeBetweenSteps) {
    CInvoker::InvokeDelayed([] {});
    engine.AdvanceRealTime(3.0);
    Frame();
    // The first step measures from 0: the whole time since process start.
    EXPECT_FLOAT_EQ(CInvoker::Instance().RealDeltaTime(), 3.25f);
    engine.AdvanceRealTime(1.0);
    Frame();
    EXPECT_FLOAT_EQ(CInvoker::Instance().RealDeltaTime(), 1.25f);
}

// ---- 3. Take-over -----------------------------------------------------------------------

TEST_F(CInvokerTest, ZeroDelayCallQueuedFromACallbackRunsInTheNextFrame) {
    Begin();
    std::vector<int> frames;
    CInvoker::InvokeDelayed([&] {
        frames.push_back(Time::frameCount());
        CInvoker::InvokeDelayed([&] { frames.push_back(Time::frameCount()); }, 0.0f);
    });
    Frames(3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], frames[0] + 1);
}

// Queues a zero-delay call from its OnFrame on one chosen frame.
struct FrameQueuer : engine::Component {
    int onFrame = 0;
    int ranInFrame = -1;
    bool cancelled = true;
    void OnFrame() override {
        if (Time::frameCount() != onFrame) return;
        CInvoker::InvokeDelayed([this] { ranInFrame = Time::frameCount(); }, 0.0f, "queued");
        cancelled = CInvoker::CancelInvoke("queued");
    }
};

TEST_F(CInvokerTest, CallJoinsInTheSameFrameOnlyWhenQueuedBeforeTheStep) {
    auto* before = engine::SceneObject::Create("before")->AddComponent<FrameQueuer>();
    CInvoker::Instance();
    auto* after = engine::SceneObject::Create("after")->AddComponent<FrameQueuer>();
    before->onFrame = after->onFrame = 3;
    Frames(5);
    EXPECT_EQ(before->ranInFrame, 3);
    EXPECT_EQ(after->ranInFrame, 4);
    // Cancelling right after queueing reaches nothing, and both calls still ran.
    EXPECT_FALSE(before->cancelled);
    EXPECT_FALSE(after->cancelled);
}

TEST_F(CInvokerTest, DueCallsRunInQueueOrderAndRearmedCallsKeepTheirPlace) {
    Begin();
    std::string order;
    CInvoker::InvokeDelayedRepeating([&] { order += 'a'; }, 0.25f, 2);
    CInvoker::InvokeDelayed([&] { order += 'b'; }, 0.25f);
    CInvoker::InvokeDelayed([&] { order += 'c'; }, 0.5f);
    Frames(4);
    EXPECT_EQ(order, "abac");
}

TEST_F(CInvokerTest, CallsWithoutPositiveRepetitionsNeverRunAndLeaveAtTheFirstStep) {
    for (int repetitions : {0, -1, -100}) {
        SCOPED_TRACE(repetitions);
        bool ran = false;
        CInvoker::InvokeDelayedRepeating([&] { ran = true; }, 0.0f, repetitions, "none");
        EXPECT_EQ(CInvoker::Instance().pending().size(), 1u);
        Frame();
        EXPECT_FALSE(ran);
        EXPECT_FALSE(CInvoker::HasTimer("none"));
        EXPECT_TRUE(CInvoker::Instance().listed().empty());
    }
}

TEST_F(CInvokerTest, CallWithoutFunctionUsesUpItsRepetitions) {
    Begin();
    CInvoker::InvokeDelayedRepeating(nullptr, 0.0f, 2, "empty");
    Frame();
    EXPECT_TRUE(CInvoker::HasTimer("empty"));
    Frame();
    EXPECT_FALSE(CInvoker::HasTimer("empty"));
}

// ---- 4. Cancelling, counting and look-ups -----------------------------------------------

TEST_F(CInvokerTest, CancelFromInsideItsOwnCallbackLetsThatRunFinishAndStopsTheRest) {
    Begin();
    int runs = 0;
    bool finished = false;
    CInvoker::InvokeDelayedRepeating(
        [&] {
            ++runs;
            EXPECT_TRUE(CInvoker::CancelInvoke("self"));
            finished = true;
        },
        0.0f, 5, "self");
    Frames(4);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(finished);
    // Cancelled from inside the walk, it left at the end of that same step.
    EXPECT_FALSE(CInvoker::HasTimer("self"));
}

TEST_F(CInvokerTest, AddRepetitionsDuringTheLastRunKeepsTheCallAlive) {
    Begin();
    int runs = 0;
    CInvoker::InvokeDelayed(
        [&] {
            if (++runs == 1) CInvoker::AddRepetitions("more", 2);
        },
        0.0f, "more");
    Frames(6);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(CInvoker::HasTimer("more"));
}

TEST_F(CInvokerTest, CancelledCallIsListedUntilTheEndOfTheNextStep) {
    Begin();
    bool ran = false;
    CInvoker::InvokeDelayed([&] { ran = true; }, 10.0f, "later");
    Frame();
    EXPECT_TRUE(CInvoker::CancelInvoke("later"));
    EXPECT_TRUE(CInvoker::HasTimer("later"));
    EXPECT_TRUE(CInvoker::CancelInvoke("later"));  // still listed, so it still matches
    Frame();
    EXPECT_FALSE(CInvoker::HasTimer("later"));
    EXPECT_FALSE(CInvoker::CancelInvoke("later"));
    engine.AdvanceRealTime(20.0);
    Frame();
    EXPECT_FALSE(ran);
}

TEST_F(CInvokerTest, PendingCallsAreInvisibleToLookUps) {
    Begin();
    int runs = 0;
    CInvoker::CallHandle handle = CInvoker::InvokeDelayedCancelable([&] { ++runs; }, 0.5f, 1);
    EXPECT_FALSE(handle.IsValid());
    handle.AddRepetitions(5);  // reaches nothing: the call is still pending
    handle.Cancel();           // likewise
    Frame();
    EXPECT_TRUE(handle.IsValid());
    Frames(4);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(handle.IsValid());
}

TEST_F(CInvokerTest, HandleCancelsAndExtendsItsOwnCallOnly) {
    Begin();
    int a = 0, b = 0;
    CInvoker::CallHandle first = CInvoker::InvokeDelayedCancelable([&] { ++a; }, 0.5f, 3);
    CInvoker::CallHandle second = CInvoker::InvokeDelayedCancelable([&] { ++b; }, 0.5f, 1);
    EXPECT_EQ(first.id.size(), 36u);
    EXPECT_NE(first.id, second.id);
    Frame();
    first.Cancel();
    second.AddRepetitions(1);
    Frames(6);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
}

TEST_F(CInvokerTest, CallsWithoutIdShareTheEmptyId) {
    Begin();
    int anonymous = 0, named = 0;
    CInvoker::InvokeDelayed([&] { ++anonymous; }, 1.0f);
    CInvoker::InvokeDelayedRepeating([&] { ++anonymous; }, 1.0f, 2);
    CInvoker::InvokeDelayed([&] { ++named; }, 1.0f, "named");
    EXPECT_FALSE(CInvoker::HasTimer(""));
    Frame();
    EXPECT_TRUE(CInvoker::HasTimer(""));
    EXPECT_TRUE(CInvoker::CancelInvoke(""));
    EXPECT_FALSE(CInvoker::CancelInvoke("Named"));  // ids compare case-sensitively
    Frames(12);
    EXPECT_EQ(anonymous, 0);
    EXPECT_EQ(named, 1);
}

TEST_F(CInvokerTest, CancelAllStopsEveryListedCallButNotPendingOnes) {
    Begin();
    int listed = 0, pending = 0;
    CInvoker::InvokeDelayedRepeating([&] { ++listed; }, 0.5f, 3, "a");
    CInvoker::InvokeDelayed([&] { ++listed; }, 0.5f);
    Frame();
    CInvoker::InvokeDelayed([&] { ++pending; }, 0.25f);
    CInvoker::CancelAll();
    Frames(5);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(pending, 1);
}

// ---- 5. Faults and lifetime -------------------------------------------------------------

TEST_F(CInvokerTest, ThrowingCallIsLoggedUsesUpItsRunAndLaterCallsStillRun) {
    Begin();
    int throws = 0, after = 0, nextFrame = 0;
    CInvoker::InvokeDelayedRepeating(
        [&] {
            ++throws;
            throw std::runtime_error("boom");
        },
        0.0f, 2, "thrower");
    CInvoker::InvokeDelayed([&] { ++after; });
    Frame();
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(after, 1);  // the walk went on after the fault
    EXPECT_EQ(log.Count(LogType::Exception, "boom"), 1);
    CInvoker::InvokeDelayed([&] { ++nextFrame; });
    Frames(4);
    EXPECT_EQ(throws, 2);  // its second and last run, then it is gone
    EXPECT_EQ(nextFrame, 1);
    EXPECT_FALSE(CInvoker::HasTimer("thrower"));
    EXPECT_EQ(log.Count(LogType::Exception, "boom"), 2);
}

TEST_F(CInvokerTest, InstanceLivesOnAPersistentObjectAndLookUpsMakeNone) {
    EXPECT_FALSE(CInvoker::HasTimer(""));
    EXPECT_FALSE(CInvoker::CancelInvoke("x"));
    EXPECT_EQ(engine::Find("_OrvenicInvoker"), nullptr);
    CInvoker& invoker = CInvoker::Instance();
    EXPECT_EQ(&CInvoker::Instance(), &invoker);
    ASSERT_NE(engine::Find("_OrvenicInvoker"), nullptr);
    EXPECT_EQ(invoker.sceneObject()->name, "_OrvenicInvoker");
    Frame();
    EXPECT_TRUE(invoker.sceneObject()->isPersistent());
}

TEST_F(CInvokerTest, DestroyedSchedulerIsReplacedAndItsCallsAreLost) {
    Begin();
    bool lost = false, kept = false;
    CInvoker::InvokeDelayed([&] { lost = true; }, 1.0f);
    Frame();
    engine::Ref<CInvoker> old(&CInvoker::Instance());
    engine::Destroy(old->sceneObject());
    EXPECT_FALSE(old);
    CInvoker::InvokeDelayed([&] { kept = true; }, 0.0f);
    EXPECT_NE(CInvoker::Instance().sceneObject(), nullptr);
    Frames(8);
    EXPECT_FALSE(lost);
    EXPECT_TRUE(kept);
}

TEST_F(CInvokerTest, CallbackThatDestroysTheSchedulerEndsTheWalkSafely) {
    Begin();
    bool second = false;
    CInvoker::InvokeDelayed([] { engine::DestroyImmediate(CInvoker::Instance().sceneObject()); });
    CInvoker::InvokeDelayed([&] { second = true; });
    Frames(2);
    EXPECT_FALSE(second);
}

}  // namespace
}  // namespace Tavik::Core
