/*
 * Checks the queue that carries work to the main thread, and the Guard helper that turns
 * exceptions into log entries. Post may be called from any thread, while the work runs in Drain on
 * the thread that calls it. The queue is static, so the fixture empties it before each test.
 */
#include "engine/core/MainThread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/log/Debug.h"

namespace engine {
namespace {

class MainThreadTest : public ::testing::Test {
protected:
    // Makes the thread running the test the main thread, then drains whatever is still queued so
    // that the counts start from zero.
    void SetUp() override {
        MainThread::SetMainThread();
        MainThread::Drain();
    }
};

TEST_F(MainThreadTest, DrainRunsInOrderAndDefersWorkPostedWhileDraining) {
    std::vector<int> order;
    MainThread::Post([&] {
        order.push_back(1);
        MainThread::Post([&] { order.push_back(3); });
    });
    MainThread::Post([&] { order.push_back(2); });
    // The return value is the number of items run. The item posted by the first one waits for the
    // next drain, so work that keeps posting itself cannot hold a drain forever.
    EXPECT_EQ(MainThread::Drain(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(MainThread::Pending(), 1u);
    EXPECT_EQ(MainThread::Drain(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(MainThread::Drain(), 0u);
}

TEST_F(MainThreadTest, AThrowingItemIsLoggedAndTheRestRun) {
    LogCapture capture;
    bool ranAfter = false;
    MainThread::Post([] { throw std::runtime_error("queued work broke"); });
    MainThread::Post([&] { ranAfter = true; });
    MainThread::Drain();
    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(capture.Count(LogType::Exception, "queued work broke"), 1);
    // The log entry also names the queue as the origin, since the posting call is no longer on the
    // stack when the work throws.
    EXPECT_TRUE(capture.Contains("main-thread queue"));
}

TEST_F(MainThreadTest, PostsFromWorkersRunOnTheMainThread) {
    std::vector<bool> onMain;
    std::thread worker([&] {
        EXPECT_FALSE(MainThread::IsCurrent());
        for (int i = 0; i < 3; ++i) MainThread::Post([&] { onMain.push_back(MainThread::IsCurrent()); });
    });
    // Joined before draining, so all three items are queued by then. The worker never touches the
    // vector itself; the posted lambdas do so on the main thread.
    worker.join();
    EXPECT_TRUE(MainThread::IsCurrent());
    MainThread::Drain();
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
}

TEST(GuardTest, ReportsWhetherTheCallThrew) {
    LogCapture capture;
    int ran = 0;
    EXPECT_TRUE(Guard("test origin", [&] { ++ran; }));
    EXPECT_FALSE(Guard("test origin", [] { throw std::logic_error("boom"); }));
    // Something other than a std::exception counts as a throw too: Guard returns false and logs
    // it, which makes two entries in total.
    EXPECT_FALSE(Guard("test origin", [] { throw 7; }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(capture.Count(LogType::Exception), 2);
    EXPECT_EQ(capture.Count(LogType::Exception, "boom"), 1);
}

}  // namespace
}  // namespace engine
