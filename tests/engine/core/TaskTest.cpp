#include "engine/core/Task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThread::SetMainThread();
        MainThread::Drain();
    }
    void TearDown() override { MainThread::Drain(); }

    // Drains the main-thread queue until `done` holds, as frames would, for real-time waits
    // (delays and workers); gives up after two seconds.
    template <class Pred>
    static bool DrainUntil(Pred done) {
        const auto giveUp = std::chrono::steady_clock::now() + 2s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            MainThread::Drain();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

Task<int> AddOne(Task<int> input) {
    const int value = co_await input;
    co_return value + 1;
}

Task<void> RecordThread(Task<int> input, std::vector<bool>& onMain, int& seen) {
    onMain.push_back(MainThread::IsCurrent());
    seen = co_await input;
    onMain.push_back(MainThread::IsCurrent());
}

TEST_F(TaskTest, CompletedOnAWorkerContinuesOnTheMainThreadAtTheNextDrain) {
    TaskCompletionSource<int> source;
    std::vector<bool> onMain;
    int seen = 0;
    Task<void> running = RecordThread(source.GetTask(), onMain, seen);
    EXPECT_FALSE(running.IsCompleted());

    std::thread worker([source]() mutable { source.SetResult(41); });
    worker.join();
    EXPECT_EQ(seen, 0);  // not before the main thread drains its queue
    EXPECT_FALSE(running.IsCompleted());

    MainThread::Drain();
    EXPECT_EQ(seen, 41);
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
    EXPECT_TRUE(running.IsCompletedSuccessfully());
}

TEST_F(TaskTest, CompletedOnTheMainThreadContinuesAtOnceThroughAChain) {
    TaskCompletionSource<int> source;
    Task<int> chained = AddOne(AddOne(source.GetTask()));
    EXPECT_FALSE(chained.IsCompleted());
    source.SetResult(1);
    ASSERT_TRUE(chained.IsCompleted());
    EXPECT_EQ(chained.Result(), 3);
}

TEST_F(TaskTest, AwaitedOnAWorkerContinuesOnTheCompletingThread) {
    TaskCompletionSource<int> source;
    std::thread::id continuedOn;
    std::thread::id completer;
    std::thread waiter([&] {
        auto body = [&](Task<int> input) -> Task<void> {
            co_await input;
            continuedOn = std::this_thread::get_id();
        };
        Task<void> done = body(source.GetTask());
        std::thread finisher([&] {
            completer = std::this_thread::get_id();
            source.SetResult(5);
        });
        finisher.join();
        done.Wait();  // off the main thread a blocking wait is allowed
    });
    waiter.join();
    EXPECT_EQ(continuedOn, completer);
    EXPECT_EQ(MainThread::Pending(), 0u);
}

TEST_F(TaskTest, ErrorsReachTheAwaiterAndResult) {
    TaskCompletionSource<int> source;
    std::string caught;
    auto body = [&](Task<int> input) -> Task<int> {
        try {
            co_return co_await input;
        } catch (const std::runtime_error& e) {
            caught = e.what();
            throw;
        }
    };
    Task<int> outer = body(source.GetTask());
    source.SetException(std::runtime_error("no connection"));
    EXPECT_EQ(caught, "no connection");
    EXPECT_TRUE(outer.IsFaulted());
    EXPECT_THROW(outer.Result(), std::runtime_error);
}

TEST_F(TaskTest, CompletionSourceCompletesOnce) {
    TaskCompletionSource<void> source;
    EXPECT_TRUE(source.TrySetResult());
    EXPECT_FALSE(source.TrySetResult());
    EXPECT_FALSE(source.TrySetCanceled());
    EXPECT_THROW(source.SetResult(), std::logic_error);

    TaskCompletionSource<int> canceled;
    canceled.SetCanceled();
    EXPECT_TRUE(canceled.GetTask().IsCanceled());
    EXPECT_THROW(canceled.GetTask().Result(), TaskCanceledError);
}

TEST_F(TaskTest, BlockingOnTheMainThreadIsRefusedUntilComplete) {
    TaskCompletionSource<int> source;
    EXPECT_THROW(source.GetTask().Result(), std::logic_error);
    source.SetResult(3);
    EXPECT_EQ(source.GetTask().Result(), 3);  // complete: nothing to wait for
    EXPECT_THROW(Task<int>().Result(), std::logic_error);
}

TEST_F(TaskTest, WhenAllGathersResultsInOrderOrTheFirstError) {
    TaskCompletionSource<int> a, b, c;
    Task<std::vector<int>> all = WhenAll(std::vector<Task<int>>{a.GetTask(), b.GetTask(), c.GetTask()});
    std::thread worker([&] {
        c.SetResult(3);
        a.SetResult(1);
    });
    worker.join();
    EXPECT_FALSE(all.IsCompleted());
    b.SetResult(2);
    ASSERT_TRUE(all.IsCompleted());
    EXPECT_EQ(all.Result(), (std::vector<int>{1, 2, 3}));

    TaskCompletionSource<void> first, second;
    TaskCompletionSource<std::string> third;
    Task<void> mixed = WhenAll(first.GetTask(), second.GetTask(), third.GetTask());
    second.SetException(std::runtime_error("second failed"));
    third.SetException(std::runtime_error("third failed"));
    EXPECT_FALSE(mixed.IsCompleted());
    first.SetResult();
    ASSERT_TRUE(mixed.IsFaulted());
    try {
        mixed.Result();
        FAIL() << "expected the first error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second failed");
    }
    EXPECT_TRUE(WhenAll(std::vector<Task<void>>{}).IsCompletedSuccessfully());
}

TEST_F(TaskTest, DelayAwaitedOnTheMainThreadResumesThere) {
    bool resumedOnMain = false;
    bool done = false;
    auto body = [&]() -> Task<void> {
        co_await Delay(5);
        resumedOnMain = MainThread::IsCurrent();
        done = true;
    };
    const auto start = std::chrono::steady_clock::now();
    Task<void> waiting = body();
    EXPECT_FALSE(done);
    ASSERT_TRUE(DrainUntil([&] { return done; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 5ms);
    EXPECT_TRUE(resumedOnMain);
    EXPECT_TRUE(Delay(0).IsCompleted());
}

TEST_F(TaskTest, DelaysCompleteInDeadlineOrder) {
    std::vector<int> order;
    std::mutex orderMutex;
    std::thread worker([&] {
        Task<void> slow = Delay(30);
        Task<void> fast = Delay(1);
        slow.OnCompleted([&] { std::lock_guard lock(orderMutex); order.push_back(30); });
        fast.OnCompleted([&] { std::lock_guard lock(orderMutex); order.push_back(1); });
        WhenAll(slow, fast).Wait();
    });
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 30}));
}

TEST_F(TaskTest, AForgottenTaskLogsItsErrorWithTheOrigin) {
    LogCapture capture;
    TaskCompletionSource<int> source;
    auto body = [](Task<int> input) -> Task<void> {
        co_await input;
        throw std::runtime_error("config fetch failed");
    };
    Forget(body(source.GetTask()), "remote config");
    std::thread worker([source]() mutable { source.SetResult(1); });
    worker.join();
    MainThread::Drain();
    EXPECT_EQ(capture.Count(LogType::Exception, "config fetch failed"), 1);
    EXPECT_TRUE(capture.Contains("remote config"));

    Forget(Task<int>::FromResult(2), "quiet");  // success logs nothing
    EXPECT_EQ(capture.Count(LogType::Exception), 1);
}

TEST_F(TaskTest, AnAbandonedSourceDropsTheSuspendedCoroutine) {
    // A coroutine waiting on a source that disappears can never continue; it must be
    // destroyed with its locals rather than leaked.
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    Task<void> outer;
    {
        TaskCompletionSource<int> source;
        auto body = [](Task<int> input, std::shared_ptr<int> keep) -> Task<void> {
            co_await input;
            ++*keep;
        };
        outer = body(source.GetTask(), std::move(alive));
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(outer.IsCompleted());
}

}  // namespace
}  // namespace engine
