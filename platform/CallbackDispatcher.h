#pragma once
// CallbackDispatcher: how the stand-ins answer later and elsewhere. Outside SDKs answer after
// a while and on a thread of their own choosing; a stand-in schedules each answer here with a
// delay and the thread it must come on:
//
//   Main     the answer is queued to the engine's main thread (MainThread::Post) when due,
//            and runs at the next drain of that queue (the next frame);
//   Worker   the answer runs on the dispatcher's own thread when due, as a Java thread
//            would call a listener;
//   Caller   the answer runs at once, inside the call that asked (delay ignored).
//
// By default time is real (a steady clock). Tests switch to a manual clock and move it with
// Advance, which returns only once every answer that came due has run (Worker) or been
// queued (Main), so tests never sleep and see a fixed order: by due time, then by order of
// scheduling.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Result.h"

namespace platform {

enum class CallbackThread { Main, Worker, Caller };

// "main", "worker" or "caller".
engine::Result<CallbackThread> ParseCallbackThread(std::string_view text);
const char* CallbackThreadName(CallbackThread thread);

class CallbackDispatcher {
public:
    CallbackDispatcher();
    // Stops the worker thread; answers not yet due are dropped.
    ~CallbackDispatcher();
    CallbackDispatcher(const CallbackDispatcher&) = delete;
    CallbackDispatcher& operator=(const CallbackDispatcher&) = delete;

    // Runs `work` after `delaySeconds` on `thread`. `origin` names the answer in the log when
    // it throws (each answer runs inside the engine's exception boundary).
    void Schedule(double delaySeconds, CallbackThread thread, std::function<void()> work, std::string origin);

    // Switches between the real and the manual clock; answers already scheduled keep their
    // due time measured on the clock they were scheduled with.
    void UseManualClock(bool manual);
    bool usesManualClock() const;
    // Moves the manual clock on and waits until every answer due by then has been handled.
    void Advance(double seconds);
    // Answers scheduled and not yet handled.
    std::size_t Pending() const;
    // True on the dispatcher's own thread.
    bool IsWorkerThread() const;

private:
    struct Item {
        double due;
        std::uint64_t order;
        CallbackThread thread;
        std::function<void()> work;
        std::string origin;
    };

    double NowLocked() const;
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Item> items_;
    std::uint64_t nextOrder_ = 0;
    bool manual_ = false;
    double manualNow_ = 0.0;
    int running_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace platform
