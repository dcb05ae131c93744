/*
 * Decides from the recorded thread id whether a callback can run at once or must be posted to the
 * engine's queue, and wraps worker threads so that their outcome becomes a result text.
 * ExecuteOnMainThread is the shared gate: RaiseEvent goes through it when asked for the main
 * thread. InvokeAwaitingCallbacks or MarkDispatched should have been called before main-thread
 * work arrives, otherwise a warning is logged once. Both thread starters hand their body to
 * RunLogged, which turns exceptions into a result and then reports it on the worker thread.
 */
#include "publisher/core/threading/ThreadUtility.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "engine/core/MainThread.h"
#include "publisher/core/logging/Log.h"

namespace Mirelo {

namespace {

// The mutex guards the id and its recorded flag as a pair; the two atomics stand alone and are
// read without it.
struct ThreadState {
    std::mutex mutex;
    bool recorded = false;
    std::thread::id mainThreadId;
    std::atomic<bool> wasDispatched{false};
    std::atomic<bool> warnedNeverDispatched{false};
};

ThreadState& State() {
    static ThreadState* state = new ThreadState();  // never destroyed: threads may outlive main
    return *state;
}

// Runs a thread's body with the logging every worker thread shares.
void RunLogged(const std::string& name, const std::function<std::string()>& body,
               const std::function<void(const std::string&)>& callback) {
    Log::InfoFormat("[Thread / {0}] Started", name);
    std::string result;
    try {
        result = body();
    } catch (const std::exception& e) {
        // An exception that leaves a thread's function ends the process, so a failing body becomes
        // a result text and the completion still runs.
        Log::ErrorFormat("Exception while executing thread:\n{0}", e.what());
        result = "Unexpected error";
    } catch (...) {
        Log::Error("Exception while executing thread:\nunknown error");
        result = "Unexpected error";
    }
    Log::InfoFormat("[Thread / {0}] Result: {1}", name, result);
    if (callback) {
        try {
            callback(result);
        } catch (const std::exception& e) {
            Log::ErrorFormat("Exception while executing thread:\n{0}", e.what());
        }
    }
}

}  // namespace

void ThreadUtility::SetMainThreadId() {
    ThreadState& state = State();
    {
        // One lock covers both writes, so IsMainThread cannot see the flag set while the id is
        // still the old one.
        std::lock_guard lock(state.mutex);
        state.mainThreadId = std::this_thread::get_id();
        state.recorded = true;
    }
    engine::MainThread::SetMainThread();
}

bool ThreadUtility::IsMainThread() {
    ThreadState& state = State();
    {
        std::lock_guard lock(state.mutex);
        if (state.recorded) return state.mainThreadId == std::this_thread::get_id();
    }
    return engine::MainThread::IsCurrent();
}

void ThreadUtility::ExecuteOnMainThread(std::function<void()> callback) {
    if (!callback) return;
    if (IsMainThread()) {
        ThreadState& state = State();
        // The exchange lets one caller through, so the warning appears at most once per process;
        // the callback runs either way.
        if (!state.wasDispatched.load() && !state.warnedNeverDispatched.exchange(true)) {
            Log::Warning(
                "The main thread dispatcher method was never called. Make sure that the method "
                "ThreadUtility.InvokeAwaitingCallbacks is invoked, or that the frame host service "
                "(ComponentHostService) is installed and started.");
        }
        callback();
        return;
    }
    engine::MainThread::Post(std::move(callback));
}

void ThreadUtility::RaiseEvent(engine::SyncEvent<>& event, bool onMainThread, std::shared_ptr<const void> owner) {
    // Handlers are counted at the time of the call, so one added later does not bring back a raise
    // skipped here.
    if (event.Count() == 0) return;
    if (onMainThread) {
        // The event is captured by reference, so the shared owner inside the closure is what keeps
        // that reference valid while the callback is queued.
        ExecuteOnMainThread([owner = std::move(owner), &event] { event.Invoke(); });
    } else {
        event.Invoke();
    }
}

void ThreadUtility::InvokeAwaitingCallbacks() {
    State().wasDispatched = true;
    if (engine::MainThread::IsCurrent()) engine::MainThread::Drain();
}

bool ThreadUtility::WasDispatched() { return State().wasDispatched.load(); }

void ThreadUtility::MarkDispatched() { State().wasDispatched = true; }

std::thread ThreadUtility::RunMethodInThread(std::string methodName, std::function<void()> targetMethod,
                                             std::function<void(const std::string&)> callback) {
    // The closure owns the name, target and completion, since the thread may outlast this call.
    // The returned thread must be joined or detached before it is destroyed, or the process
    // terminates.
    return std::thread([name = std::move(methodName), target = std::move(targetMethod), done = std::move(callback)] {
        // An empty target ends the thread here without calling the completion.
        if (!target) {
            Log::Error("Target method passed to the thread is null");
            return;
        }
        RunLogged(name, [&] {
            target();
            return std::string("Success");
        }, done);
    });
}

std::thread ThreadUtility::RunMethodInThreadAsync(std::string methodName, std::function<engine::Task<>()> targetMethod,
                                                  std::function<void(const std::string&)> callback) {
    return std::thread([name = std::move(methodName), target = std::move(targetMethod), done = std::move(callback)] {
        if (!target) {
            Log::Error("Target method passed to the thread is null");
            return;
        }
        RunLogged(name, [&] {
            engine::Task<> task = target();
            // A target that gives an invalid task has nothing to wait for and counts as a success.
            if (!task.IsValid()) return std::string("Success");
            task.Wait();
            if (task.IsCanceled()) return std::string("Async task cancelled.");
            // Rethrowing passes the task's error to the catch blocks of RunLogged, which log it
            // and give "Unexpected error"; a cancelled task has already returned its own text.
            if (auto error = task.Exception()) std::rethrow_exception(error);
            return std::string("Success");
        }, done);
    });
}

}  // namespace Mirelo
