#pragma once
// Task<T>: the awaitable result of asynchronous work, for the publisher's code.
//
// Sections:
//   1. Shared state (value or error, waiting, continuations)
//   2. Task<T> and its awaiter
//   3. Coroutine promise (a function returning Task<T> may co_await)
//   4. TaskCompletionSource<T>
//   5. Delay, WhenAll, Forget
//
// Threads: a task may complete on any thread. A coroutine that awaited on the main thread
// continues on the main thread: at once when the task completes there, otherwise through
// MainThread::Post at the next Drain. A coroutine that awaited elsewhere continues on the
// thread that completes the task.
//
// Lifetime: a coroutine waiting for a task that can no longer complete (every completion
// source of it is gone) is destroyed rather than leaked, and its own task is abandoned in
// turn, so dropping a TaskCompletionSource never leaves a suspended coroutine behind.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/MainThread.h"

namespace engine {

// The error of a task that was canceled.
class TaskCanceledError : public std::runtime_error {
public:
    TaskCanceledError() : std::runtime_error("the task was canceled") {}
};

template <class T = void>
class Task;

// ---- 1. Shared state --------------------------------------------------------------------

namespace detail {

template <class T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
class TaskState {
public:
    using Continuation = std::function<void()>;

    bool IsDone() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    bool IsCanceled() const {
        std::lock_guard lock(mutex_);
        return canceled_;
    }
    std::exception_ptr Error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

    bool TrySetValue(TaskValue<T> value) {
        return Finish([&] { value_.emplace(std::move(value)); });
    }
    bool TrySetError(std::exception_ptr error, bool canceled = false) {
        return Finish([&] {
            error_ = std::move(error);
            canceled_ = canceled;
        });
    }

    // Registers work to run once the task completes, on the completing thread. Returns
    // false (and keeps nothing) when the task has completed already.
    bool AddContinuation(Continuation continuation) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        continuations_.push_back(std::move(continuation));
        return true;
    }

    // Runs `continuation` when the task completes, or now when it has.
    void OnCompleted(Continuation continuation) {
        if (!AddContinuation(continuation)) Guard("task continuation", continuation);
    }

    // Nobody can complete this task any more: drop what waits for it.
    void Abandon() {
        std::vector<Continuation> dropped;
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            dropped.swap(continuations_);
        }
    }

    void Wait() const {
        std::unique_lock lock(mutex_);
        doneChanged_.wait(lock, [this] { return done_; });
    }

    // The value, or the error rethrown. Only after completion.
    TaskValue<T> Get() const {
        std::lock_guard lock(mutex_);
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

private:
    template <class Set>
    bool Finish(Set&& set) {
        std::vector<Continuation> ready;
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            set();
            done_ = true;
            ready.swap(continuations_);
        }
        doneChanged_.notify_all();
        for (auto& continuation : ready) Guard("task continuation", continuation);
        return true;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable doneChanged_;
    bool done_ = false;
    bool canceled_ = false;
    std::optional<TaskValue<T>> value_;
    std::exception_ptr error_;
    std::vector<Continuation> continuations_;
};

// A suspended coroutine waiting to be resumed. Dropped without resuming, it destroys the
// coroutine, which is how a wait that can never end is cleaned up.
struct PendingResume {
    explicit PendingResume(std::coroutine_handle<> h) : handle(h) {}
    PendingResume(const PendingResume&) = delete;
    PendingResume& operator=(const PendingResume&) = delete;
    ~PendingResume() {
        if (handle) handle.destroy();
    }
    void Resume() {
        if (auto h = std::exchange(handle, nullptr)) h.resume();
    }
    std::coroutine_handle<> handle;
};

template <class T>
struct TaskPromise;

}  // namespace detail

// ---- 2. Task<T> -------------------------------------------------------------------------

template <class T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using State = detail::TaskState<T>;

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    static Task FromResult(detail::TaskValue<T> value) {
        auto state = std::make_shared<State>();
        state->TrySetValue(std::move(value));
        return Task(std::move(state));
    }
    static Task FromException(std::exception_ptr error) {
        auto state = std::make_shared<State>();
        state->TrySetError(std::move(error));
        return Task(std::move(state));
    }

    // A default-made task names no work; everything else on it is a programmer error.
    bool IsValid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->IsDone(); }
    bool IsFaulted() const { return IsCompleted() && state_->Error() != nullptr; }
    bool IsCanceled() const { return IsCompleted() && state_->IsCanceled(); }
    bool IsCompletedSuccessfully() const { return IsCompleted() && state_->Error() == nullptr; }
    std::exception_ptr Exception() const { return state_ ? state_->Error() : nullptr; }

    // Blocks until the task completes. Waiting on the main thread for a task that has not
    // completed would stall the frame (and deadlock when the work needs the main thread),
    // so it is refused there.
    void Wait() const {
        Check();
        if (!state_->IsDone() && MainThread::IsCurrent()) {
            throw std::logic_error("Task: a blocking wait on the main thread");
        }
        state_->Wait();
    }

    // The value (rethrowing the task's error), waiting first as Wait does.
    T Result() const {
        Wait();
        State* state = state_.get();  // Wait() refused a task that names no work
        if constexpr (std::is_void_v<T>) {
            if (state) state->Get();
        } else {
            if (!state) throw std::logic_error("Task: used a task that names no work");
            return state->Get();
        }
    }

    // Runs `fn` on the completing thread once the task completes (now when it has).
    void OnCompleted(std::function<void()> fn) const {
        Check();
        state_->OnCompleted(std::move(fn));
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
        bool await_ready() const { return !state_ || state_->IsDone(); }
        bool await_suspend(std::coroutine_handle<> handle) {
            // Nothing below may touch this awaiter or its coroutine once the continuation is
            // registered: another thread may resume (and finish) the coroutine at once.
            auto state = state_;
            auto pending = std::make_shared<detail::PendingResume>(handle);
            const bool awaitedOnMain = MainThread::IsCurrent();
            const bool suspended = state->AddContinuation([pending, awaitedOnMain] {
                if (awaitedOnMain && !MainThread::IsCurrent()) {
                    MainThread::Post([pending] { pending->Resume(); });
                } else {
                    pending->Resume();
                }
            });
            if (!suspended) pending->handle = nullptr;  // completed meanwhile: go on now
            return suspended;
        }
        T await_resume() const {
            if (!state_) throw std::logic_error("Task: awaiting a task that names no work");
            if constexpr (std::is_void_v<T>) {
                state_->Get();
            } else {
                return state_->Get();
            }
        }

    private:
        std::shared_ptr<State> state_;
    };
    Awaiter operator co_await() const { return Awaiter(state_); }

    const std::shared_ptr<State>& StateHandle() const { return state_; }

private:
    void Check() const {
        if (!state_) throw std::logic_error("Task: used a task that names no work");
    }
    std::shared_ptr<State> state_;
};

// ---- 3. Coroutine promise ---------------------------------------------------------------

namespace detail {

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

    TaskPromiseBase() = default;
    TaskPromiseBase(const TaskPromiseBase&) = delete;
    TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;
    // Destroyed before it finished (its own wait was abandoned): so is its task.
    ~TaskPromiseBase() { state->Abandon(); }

    Task<T> get_return_object() { return Task<T>(state); }
    // The body runs at once, up to its first wait, as the caller would expect of a call.
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->TrySetError(std::current_exception()); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    template <class U>
    void return_value(U&& value) {
        this->state->TrySetValue(T(std::forward<U>(value)));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() { this->state->TrySetValue(std::monostate{}); }
};

// While any copy of a completion source lives, its task can still complete.
template <class T>
struct TaskSource {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    ~TaskSource() { state->Abandon(); }
};

}  // namespace detail

// ---- 4. TaskCompletionSource<T> ---------------------------------------------------------

// The producer side of a task. Copies share one task. Once every copy is gone without
// completing it, the task is abandoned: whatever awaits it is dropped.
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : source_(std::make_shared<detail::TaskSource<T>>()) {}

    Task<T> GetTask() const { return Task<T>(source_->state); }

    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    bool TrySetResult(U value) {
        return source_->state->TrySetValue(std::move(value));
    }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
    bool TrySetResult() {
        return source_->state->TrySetValue(std::monostate{});
    }
    bool TrySetException(std::exception_ptr error) {
        if (!error) error = std::make_exception_ptr(std::invalid_argument("null exception"));
        return source_->state->TrySetError(std::move(error));
    }
    bool TrySetCanceled() {
        return source_->state->TrySetError(std::make_exception_ptr(TaskCanceledError()), true);
    }

    // As the Try forms, but completing twice is a programmer error.
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    void SetResult(U value) {
        Require(TrySetResult(std::move(value)));
    }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
    void SetResult() {
        Require(TrySetResult());
    }
    void SetException(std::exception_ptr error) { Require(TrySetException(std::move(error))); }
    template <class E, class = std::enable_if_t<!std::is_same_v<std::decay_t<E>, std::exception_ptr>>>
    void SetException(E&& error) {
        SetException(std::make_exception_ptr(std::forward<E>(error)));
    }
    void SetCanceled() { Require(TrySetCanceled()); }

private:
    static void Require(bool done) {
        if (!done) throw std::logic_error("TaskCompletionSource: the task has completed already");
    }
    std::shared_ptr<detail::TaskSource<T>> source_;
};

// ---- 5. Delay, WhenAll, Forget ----------------------------------------------------------

inline Task<void> CompletedTask() { return Task<void>::FromResult(std::monostate{}); }

// Completes after `milliseconds` of real time, on the engine's timer thread (at once for zero
// or less).
Task<void> Delay(int milliseconds);
Task<void> Delay(std::chrono::milliseconds duration);

namespace detail {

// Counts down the tasks of a WhenAll; the last one to complete finishes the combined task
// with the first error in the order given, or with the results.
template <class R>
struct WhenAllJoin {
    TaskCompletionSource<R> source;
    std::atomic<std::size_t> remaining{0};
    std::function<void(TaskCompletionSource<R>&)> finish;

    void OneDone() {
        if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) finish(source);
    }
};

template <class... Ts>
std::exception_ptr FirstError(const Task<Ts>&... tasks) {
    std::exception_ptr first;
    ((first = first ? first : tasks.Exception()), ...);
    return first;
}

}  // namespace detail

// Completes when every task has: with their results in order, or the first error in order.
template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    static_assert(!std::is_void_v<T>);
    if (tasks.empty()) return Task<std::vector<T>>::FromResult({});
    auto join = std::make_shared<detail::WhenAllJoin<std::vector<T>>>();
    join->remaining = tasks.size();
    join->finish = [tasks](TaskCompletionSource<std::vector<T>>& source) {
        std::vector<T> results;
        results.reserve(tasks.size());
        for (const auto& task : tasks) {
            if (auto error = task.Exception()) {
                source.TrySetException(error);
                return;
            }
            results.push_back(task.StateHandle()->Get());
        }
        source.TrySetResult(std::move(results));
    };
    Task<std::vector<T>> combined = join->source.GetTask();
    for (const auto& task : tasks) task.OnCompleted([join] { join->OneDone(); });
    return combined;
}

Task<void> WhenAll(std::vector<Task<void>> tasks);

// Any mix of tasks; completes with the first error in order, or with nothing.
template <class... Ts>
Task<void> WhenAll(Task<Ts>... tasks) {
    static_assert(sizeof...(Ts) > 0);
    auto join = std::make_shared<detail::WhenAllJoin<void>>();
    join->remaining = sizeof...(Ts);
    join->finish = [tasks...](TaskCompletionSource<void>& source) {
        if (auto error = detail::FirstError(tasks...)) {
            source.TrySetException(error);
        } else {
            source.TrySetResult();
        }
    };
    Task<void> combined = join->source.GetTask();
    (tasks.OnCompleted([join] { join->OneDone(); }), ...);
    return combined;
}

namespace detail {
void LogTaskError(const std::exception_ptr& error, std::string_view origin);
}

// Lets a task run on without anyone awaiting it; an error it ends with is logged with
// `origin`, on the thread that completes it.
template <class T>
void Forget(const Task<T>& task, std::string origin) {
    if (!task.IsValid()) return;
    std::weak_ptr<detail::TaskState<T>> weak = task.StateHandle();
    task.OnCompleted([weak, origin = std::move(origin)] {
        if (auto state = weak.lock()) {
            if (auto error = state->Error()) detail::LogTaskError(error, origin);
        }
    });
}

}  // namespace engine
