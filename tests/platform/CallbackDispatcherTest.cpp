/*
 * Checks when, where and in what order the dispatcher runs scheduled answers, what happens when
 * one throws, and what becomes of those still waiting at destruction. The clock is switched to
 * manual, so time moves only through Advance. Worker answers have run when Advance returns,
 * main-thread answers still need MainThread::Drain, and caller answers run inside Schedule itself.
 */
#include "platform/CallbackDispatcher.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"

namespace platform {
namespace {

// The two vectors run in parallel: both are appended under one lock, so an index names the same
// answer in each even when threads compete.
struct Trace {
    std::mutex mutex;
    std::vector<std::string> order;
    std::vector<bool> onMainThread;
    void Add(const std::string& name, std::thread::id mainThread) {
        std::lock_guard lock(mutex);
        order.push_back(name);
        onMainThread.push_back(std::this_thread::get_id() == mainThread);
    }
};

TEST(CallbackDispatcherTest, AnswersComeWhenDueOnTheirThreadInOrder) {
    engine::MainThread::SetMainThread();
    // Empties anything left in the shared queue, so that the later Drain counts only this test's
    // answer.
    engine::MainThread::Drain();
    CallbackDispatcher dispatcher;
    dispatcher.UseManualClock(true);
    Trace trace;
    const auto mainThread = std::this_thread::get_id();
    // Scheduled first but due last, to show that the due time decides and not the order of the
    // calls.
    dispatcher.Schedule(0.5, CallbackThread::Worker, [&] { trace.Add("late worker", mainThread); }, "test");
    dispatcher.Schedule(0.2, CallbackThread::Main, [&] { trace.Add("main", mainThread); }, "test");
    dispatcher.Schedule(0.2, CallbackThread::Worker, [&] { trace.Add("worker", mainThread); }, "test");
    dispatcher.Schedule(5.0, CallbackThread::Caller, [&] { trace.Add("caller", mainThread); }, "test");

    // The caller's answer ran inside the call, whatever its delay.
    ASSERT_EQ(trace.order, (std::vector<std::string>{"caller"}));
    dispatcher.Advance(0.1);
    engine::MainThread::Drain();
    EXPECT_EQ(trace.order.size(), 1u);

    // The clock now stands at 0.2, when both the main and the worker answer fall due.
    dispatcher.Advance(0.1);
    // The main-thread answer waits for the main thread's queue; the worker's has run.
    EXPECT_EQ(trace.order, (std::vector<std::string>{"caller", "worker"}));
    EXPECT_EQ(engine::MainThread::Drain(), 1u);
    // Reaches 0.5, the due time of the late worker.
    dispatcher.Advance(0.3);
    EXPECT_EQ(trace.order, (std::vector<std::string>{"caller", "worker", "main", "late worker"}));
    EXPECT_EQ(trace.onMainThread, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(dispatcher.Pending(), 0u);
}

// The exception must not end the worker: it is logged once as an exception, and the answer queued
// behind it still runs.
TEST(CallbackDispatcherTest, AFaultyAnswerIsLoggedAndTheNextOneRuns) {
    CallbackDispatcher dispatcher;
    dispatcher.UseManualClock(true);
    bool secondRan = false;
    engine::LogCapture capture;
    dispatcher.Schedule(0.0, CallbackThread::Worker, [] { throw std::runtime_error("answer fault"); }, "faulty answer");
    dispatcher.Schedule(0.0, CallbackThread::Worker, [&] { secondRan = true; }, "next answer");
    dispatcher.Advance(0.0);
    EXPECT_TRUE(secondRan);
    EXPECT_EQ(capture.Count(engine::LogType::Exception, "answer fault"), 1);
}

TEST(CallbackDispatcherTest, AnswersNotYetDueAreDroppedWithTheDispatcher) {
    // The answer captures a copy of this pointer. A value of 0 afterwards shows it never ran, and
    // a use count of 1 shows its closure was destroyed with the dispatcher.
    auto owned = std::make_shared<int>(0);
    {
        CallbackDispatcher dispatcher;
        dispatcher.UseManualClock(true);
        dispatcher.Schedule(10.0, CallbackThread::Worker, [owned] { ++*owned; }, "never");
        EXPECT_EQ(dispatcher.Pending(), 1u);
    }
    EXPECT_EQ(*owned, 0);
    EXPECT_EQ(owned.use_count(), 1);
}

TEST(CallbackDispatcherTest, ThreadNamesParse) {
    EXPECT_EQ(ParseCallbackThread("main").value(), CallbackThread::Main);
    EXPECT_EQ(ParseCallbackThread("worker").value(), CallbackThread::Worker);
    EXPECT_EQ(ParseCallbackThread("caller").value(), CallbackThread::Caller);
    // Names are matched with their case, so a capital letter makes the name unknown.
    EXPECT_FALSE(ParseCallbackThread("Main").ok());
}

}  // namespace
}  // namespace platform
