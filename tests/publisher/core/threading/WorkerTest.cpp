/*
 * Drives Worker with tasks whose keys decide which of them count as repeats or cancel each other.
 * A started task writes its key to the shared journal, so the tests can read what ran and in which
 * order. Holding the lock lets a queue build up, while an unlocked worker starts a task inside
 * RegisterTask. The last test checks Semaphore's events and its floor at zero.
 */
#include "publisher/core/threading/Worker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "publisher/core/utilities/Exceptions.h"
#include "tests/support/EngineFixture.h"

namespace Mirelo {
namespace {

// A task named by a key; "-key" cancels "key". It finishes after `frames` frames.
struct KeyTask : Task {
    KeyTask(std::string key, std::vector<std::string>* journal, int frames = 0)
        : key(std::move(key)), journal(journal), frames(frames) {}
    void Execute() override {
        Task::Execute();
        journal->push_back(key);
        // Only zero finishes the task here; with another value it stays running until Success is
        // called from outside, as happens to x below.
        if (frames == 0) Success();
    }
    bool WouldCancel(const Task& earlier) const override {
        return key == "-" + static_cast<const KeyTask&>(earlier).key;
    }
    bool IsTheSameAs(const Task& other) const override {
        // The first character alone decides, so a1 and a2 are repeats, while -c starts with a dash
        // and does not repeat c.
        return key.substr(0, 1) == static_cast<const KeyTask&>(other).key.substr(0, 1);
    }
    std::string key;
    std::vector<std::string>* journal;
    int frames;
};

class WorkerTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override { host.Initialize(); }
    std::shared_ptr<KeyTask> Make(std::string key, int frames = 0) {
        return std::make_shared<KeyTask>(std::move(key), &journal, frames);
    }
    ComponentHostService host;
    std::vector<std::string> journal;
};

TEST_F(WorkerTest, RepeatsCollapseAndCancellingPairsVanishBeforeATaskRuns) {
    Worker<KeyTask> worker(&host);
    worker.Lock();
    auto first = Make("a1");
    worker.RegisterTask(first);
    worker.RegisterTask(Make("b"));
    worker.RegisterTask(Make("a2"));
    worker.RegisterTask(Make("c"));
    worker.RegisterTask(Make("-c"));
    engine::LogCapture log;
    // The refusal concerns the same object, not a matching key: a2 was accepted although it
    // repeats a1.
    EXPECT_FALSE(worker.RegisterTask(first));
    EXPECT_EQ(log.Count(engine::LogType::Error, "Task already registered!"), 1);
    EXPECT_TRUE(journal.empty());

    // a2 repeats a1, and b queued between them goes too; c and -c cancel out, so a2 alone is left
    // to run.
    worker.Unlock();
    EXPECT_EQ(journal, (std::vector<std::string>{"a2"}));
    EXPECT_EQ(worker.Tasks().Count(), 0u);
}

TEST_F(WorkerTest, TasksRunOneAtATimeAcrossFrames) {
    Worker<KeyTask> worker(&host);
    auto slow = Make("x", 2);
    worker.RegisterTask(slow);
    worker.RegisterTask(Make("y"));
    EXPECT_EQ(journal, (std::vector<std::string>{"x"}));
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"x"}));
    // y waits for this call; a passing frame does not finish x.
    slow->Success();
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"x", "y"}));
}

TEST(SemaphoreTest, ReleaseAtZeroIsReportedAndKeepsZero) {
    Semaphore semaphore;
    int locked = 0;
    int unlocked = 0;
    semaphore.Locked.Add([&] { ++locked; });
    semaphore.Unlocked.Add([&] { ++unlocked; });
    semaphore.Raise();
    semaphore.Raise();
    // The value goes 0, 1, 2, 1, 0, and each event fires once, not once per call.
    semaphore.Release();
    semaphore.Release();
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(unlocked, 1);

    Exceptions::SetThrowExceptions(false);
    engine::LogCapture log;
    semaphore.Release();
    EXPECT_EQ(semaphore.Value(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Semaphore exception: Value is 0 when trying to release"), 1);
}

}  // namespace
}  // namespace Mirelo
