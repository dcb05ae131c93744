/*
 * Keeps delayed work in one list and lets a single background thread hand each item over when it
 * falls due. Schedule adds to the list and signals wake_; Run takes the earliest item, executes it
 * or posts it to the main thread, then signals idle_, on which Advance waits. Caller work bypasses
 * the list. The mutex guards the list, clock state and flags, and is released while work runs so
 * that an answer may schedule more.
 */
#include "platform/CallbackDispatcher.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Guard.h"
#include "engine/core/MainThread.h"

namespace platform {

engine::Result<CallbackThread> ParseCallbackThread(std::string_view text) {
    if (text == "main") return CallbackThread::Main;
    if (text == "worker") return CallbackThread::Worker;
    if (text == "caller") return CallbackThread::Caller;
    return engine::Result<CallbackThread>::Fail("unknown callback thread '" + std::string(text) +
                                                "' (expected main, worker or caller)");
}

const char* CallbackThreadName(CallbackThread thread) {
    switch (thread) {
        case CallbackThread::Main: return "main";
        case CallbackThread::Worker: return "worker";
        case CallbackThread::Caller: return "caller";
    }
    return "main";
}

namespace {

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The new thread can enter Run before this constructor returns, so worker_ must stay the last
// member declared: the mutex, list and flags have to be initialised before it.
CallbackDispatcher::CallbackDispatcher() : worker_([this] { Run(); }) {}

CallbackDispatcher::~CallbackDispatcher() {
    std::vector<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(items_);
    }
    // Released outside the lock: an answer's captures may schedule work as they go.
    dropped.clear();
    wake_.notify_all();
    idle_.notify_all();
    if (worker_.joinable()) {
        // An answer on the worker that drops the last owner of the dispatcher must not wait
        // for its own thread to end.
        if (std::this_thread::get_id() == worker_.get_id()) {
            worker_.detach();
        } else {
            worker_.join();
        }
    }
}

double CallbackDispatcher::NowLocked() const { return manual_ ? manualNow_ : SteadySeconds(); }

void CallbackDispatcher::Schedule(double delaySeconds, CallbackThread thread, std::function<void()> work,
                                  std::string origin) {
    if (!work) return;
    // Handled before the lock is taken, so the work may itself call Schedule; it is never counted
    // by Pending.
    if (thread == CallbackThread::Caller) {
        (void)engine::Guard(origin, work);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        // A negative delay counts as zero. The order number settles ties: two items both due at
        // 5.0 run in the order they were scheduled.
        items_.push_back(Item{NowLocked() + std::max(0.0, delaySeconds), nextOrder_++, thread, std::move(work),
                              std::move(origin)});
    }
    wake_.notify_all();
}

void CallbackDispatcher::UseManualClock(bool manual) {
    {
        std::lock_guard lock(mutex_);
        if (manual == manual_) return;
        // Items keep their remaining delay across the switch.
        const double from = NowLocked();
        manual_ = manual;
        const double to = NowLocked();
        // With the real clock at 500 and the manual one at 0, an item due at 503 moves to 3 and
        // still has three seconds to go.
        for (auto& item : items_) item.due += to - from;
    }
    wake_.notify_all();
}

bool CallbackDispatcher::usesManualClock() const {
    std::lock_guard lock(mutex_);
    return manual_;
}

void CallbackDispatcher::Advance(double seconds) {
    std::unique_lock lock(mutex_);
    if (manual_) manualNow_ += std::max(0.0, seconds);
    wake_.notify_all();
    // Advancing from inside an answer on the worker would wait for itself.
    if (std::this_thread::get_id() == worker_.get_id()) return;
    const double now = NowLocked();
    // An item being handled has already left items_, so running_ must be checked as well. Under
    // the manual clock, a zero-delay item scheduled by one of these answers is due at the same
    // now, so the wait covers it too.
    idle_.wait(lock, [&] {
        if (stopping_) return true;
        if (running_ > 0) return false;
        return std::none_of(items_.begin(), items_.end(), [&](const Item& item) { return item.due <= now; });
    });
}

std::size_t CallbackDispatcher::Pending() const {
    std::lock_guard lock(mutex_);
    return items_.size() + static_cast<std::size_t>(running_);
}

bool CallbackDispatcher::IsWorkerThread() const { return std::this_thread::get_id() == worker_.get_id(); }

void CallbackDispatcher::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        auto next = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == items_.end()) {
            // The waits need no predicate: after any wake-up, spurious or not, the loop chooses
            // the earliest item and reads the clock afresh.
            wake_.wait(lock);
            continue;
        }
        const double now = NowLocked();
        if (next->due > now) {
            if (manual_) {
                wake_.wait(lock);
            } else {
                wake_.wait_for(lock, std::chrono::duration<double>(next->due - now));
            }
            continue;
        }
        Item item = std::move(*next);
        items_.erase(next);
        // Raised under the same lock that removed the item, so Advance and Pending never see it as
        // gone while it is still being handled.
        ++running_;
        lock.unlock();
        if (item.thread == CallbackThread::Main) {
            std::string origin = std::move(item.origin);
            engine::MainThread::Post([work = std::move(item.work), origin = std::move(origin)] {
                (void)engine::Guard(origin, work);
            });
        } else {
            (void)engine::Guard(item.origin, item.work);
        }
        // The answer's captures are released before the lock is taken again, as they may own
        // objects whose destruction schedules more work.
        item.work = nullptr;
        lock.lock();
        --running_;
        idle_.notify_all();
    }
}

}  // namespace platform
