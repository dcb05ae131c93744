#pragma once
// Worker: runs queued tasks one at a time as a multi-frame routine on the frame host.
//
// Before each task starts, the queue is tidied: a task followed by one that cancels it goes
// together with it, and a task whose second successor is the same work gives way to that later
// copy (with the task between them). A locked worker waits, frame by frame, until unlocked.

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>

#include "engine/routines/Routine.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/threading/ComponentHostService.h"
#include "publisher/core/threading/ManagedQueue.h"
#include "publisher/core/threading/Semaphore.h"

namespace Mirelo {

class Task {
public:
    enum class State : std::int32_t { Idle = 0, Running = 1, Succeded = 2, Failed = 3, Aborted = 4 };

    virtual ~Task() = default;
    State CurrentState() const { return state_; }
    bool IsFinished() const { return state_ > State::Running; }

    virtual void Execute() { state_ = State::Running; }
    virtual void Abort() { state_ = State::Aborted; }
    virtual bool IsValidTask() const { return true; }
    // Whether this task, queued after `earlier`, undoes it.
    virtual bool WouldCancel(const Task& earlier) const = 0;
    virtual bool IsTheSameAs(const Task& other) const = 0;

    void Fail() { state_ = State::Failed; }
    void Success() { state_ = State::Succeded; }

private:
    State state_ = State::Idle;
};

template <class TTask>
class Worker {
public:
    using TaskPtr = std::shared_ptr<TTask>;

    // The host runs the processing routine; it must outlive the worker's routine.
    explicit Worker(IComponentHostService* host) : host_(host) {
        semaphore_.Unlocked.Add([this] { TryRun(); });
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() {
        *alive_ = false;
        if (host_ && running_.IsValid()) host_->StopRoutine(running_);
    }

    bool RegisterTask(TaskPtr task) {
        if (!task) return false;
        if (tasks_.Contains(task)) {
            Log::Error("Task already registered!");
            return false;
        }
        tasks_.Enqueue(std::move(task));
        TryRun();
        return true;
    }
    template <class Predicate>
    std::size_t RemoveTask(Predicate predicate) {
        return tasks_.RemoveAllMatching([&](const TaskPtr& task) { return predicate(*task); });
    }
    void ClearTasks() { tasks_.Clear(); }
    void Lock() { semaphore_.Raise(); }
    void Unlock() {
        if (semaphore_.IsLocked()) semaphore_.Release();
    }

    const ManagedQueue<TaskPtr>& Tasks() const { return tasks_; }
    int LockDepth() const { return semaphore_.Value(); }
    bool IsLocked() const { return semaphore_.IsLocked(); }
    const TaskPtr& CurrentTask() const { return currentTask_; }

    // The queue after removing cancelling pairs and collapsing repeats (see the file comment).
    void TidyQueue() {
        for (bool changed = true; changed;) {
            changed = false;
            for (auto it = tasks_.begin(); it != tasks_.end() && std::next(it) != tasks_.end(); ++it) {
                if ((*std::next(it))->WouldCancel(**it)) {
                    tasks_.Erase(tasks_.Erase(it));
                    changed = true;
                    break;
                }
            }
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
                auto between = std::next(it);
                if (between == tasks_.end() || std::next(between) == tasks_.end()) break;
                if ((*std::next(between))->IsTheSameAs(**it)) {
                    tasks_.Erase(tasks_.Erase(it));
                    changed = true;
                    break;
                }
            }
        }
    }

private:
    void TryRun() {
        if (semaphore_.IsLocked() || processing_ || !host_) return;
        running_ = host_->StartRoutine(Process(this, alive_));
    }

    static engine::Routine Process(Worker* self, std::shared_ptr<bool> alive) {
        self->processing_ = true;
        while (*alive && self->tasks_.Count() > 0) {
            if (self->semaphore_.IsLocked()) {
                co_await engine::NextFrame{};
                continue;
            }
            self->TidyQueue();
            auto next = self->tasks_.Dequeue();
            if (!next) break;
            self->currentTask_ = *next;
            TaskPtr task = *next;
            if (!task->IsValidTask()) {
                task->Abort();
                continue;
            }
            task->Execute();
            while (*alive && !task->IsFinished()) co_await engine::NextFrame{};
            if (!*alive) co_return;
            self->currentTask_.reset();
        }
        if (!*alive) co_return;
        self->currentTask_.reset();
        self->processing_ = false;
    }

    IComponentHostService* host_;
    Semaphore semaphore_;
    ManagedQueue<TaskPtr> tasks_;
    engine::RoutineHandle running_;
    // Set while the processing routine exists (also while it runs inside its own start).
    bool processing_ = false;
    TaskPtr currentTask_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Mirelo
