/*
 * Completes timed delays on one background thread and joins several void tasks into one. Delay
 * files a completion source under its deadline; Run sleeps until the earliest deadline, then
 * completes what is due with the mutex released. WhenAll hangs a countdown on each task, and the
 * last to complete settles the combined task.
 */
#include "engine/core/Task.h"

#include <map>
#include <thread>

#include "engine/log/Debug.h"

namespace engine {

namespace {

// One thread completes every pending delay at its deadline. It starts with the first delay
// and stops at exit; delays still pending then are abandoned with their sources.
class DelayTimer {
public:
    static DelayTimer& Instance() {
        static DelayTimer timer;
        return timer;
    }

    Task<void> Start(std::chrono::milliseconds duration) {
        TaskCompletionSource<void> source;
        // Taken before the source is moved into the map, since the moved-from source no longer has
        // a state to hand out.
        Task<void> task = source.GetTask();
        const auto deadline = std::chrono::steady_clock::now() + duration;
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
            pending_.emplace(deadline, std::move(source));
        }
        // Run may be sleeping towards a later deadline, so it must wake and look at the front of
        // the map again.
        wake_.notify_one();
        return task;
    }

    ~DelayTimer() {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex so that Run cannot miss it between testing the flag and starting
            // to wait.
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    DelayTimer() = default;

    void Run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (pending_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const auto next = pending_.begin()->first;
            if (std::chrono::steady_clock::now() < next) {
                // A wake proves nothing by itself: a new delay, a stop or a spurious wake all go
                // back to the loop's tests.
                wake_.wait_until(lock, next);
                continue;
            }
            std::vector<TaskCompletionSource<void>> due;
            const auto now = std::chrono::steady_clock::now();
            // With deadlines 10, 20 and 30 and a clock at 20, the first two leave in one batch and
            // the third stays.
            while (!pending_.empty() && pending_.begin()->first <= now) {
                due.push_back(std::move(pending_.begin()->second));
                pending_.erase(pending_.begin());
            }
            // Completing runs continuations, which may start further delays.
            lock.unlock();
            for (auto& source : due) source.TrySetResult();
            due.clear();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, TaskCompletionSource<void>> pending_;
    std::thread thread_;
    bool stopping_ = false;
};

}  // namespace

Task<void> Delay(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return CompletedTask();
    return DelayTimer::Instance().Start(duration);
}

Task<void> Delay(int milliseconds) { return Delay(std::chrono::milliseconds(milliseconds)); }

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    if (tasks.empty()) return CompletedTask();
    auto join = std::make_shared<detail::WhenAllJoin<void>>();
    // Must be set before registering below: a task already completed runs OneDone at once, so
    // three finished tasks count 3, 2, 1 and finish inside that loop.
    join->remaining = tasks.size();
    join->finish = [tasks](TaskCompletionSource<void>& source) {
        // Scans in the order given, so an error in the first task wins even if the third failed
        // earlier.
        for (const auto& task : tasks) {
            if (auto error = task.Exception()) {
                source.TrySetException(error);
                return;
            }
        }
        source.TrySetResult();
    };
    Task<void> combined = join->source.GetTask();
    for (const auto& task : tasks) task.OnCompleted([join] { join->OneDone(); });
    return combined;
}

namespace detail {

// Rethrowing gives access to the exception's type and text. The pointer must not be null, which
// Forget checks before calling.
void LogTaskError(const std::exception_ptr& error, std::string_view origin) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Debug::LogException(e, origin);
    } catch (...) {
        Debug::LogException(std::string_view("unknown exception"), origin);
    }
}

}  // namespace detail

}  // namespace engine
