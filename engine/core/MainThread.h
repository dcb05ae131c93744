#pragma once
// MainThread: the queue through which work done on other threads (HTTP, files, the
// publisher's tasks) hands its results back to game code. Any thread may post; the frame
// loop drains the queue once per frame on the main thread.

#include <cstddef>
#include <functional>

namespace engine {

class MainThread {
public:
    // Queues work to run on the main thread at the next Drain. Safe from any thread.
    static void Post(std::function<void()> work);

    // True on the main thread. Until SetMainThread is called, the main thread is the first
    // thread that asked any question of this class.
    static bool IsCurrent();
    // Makes the calling thread the main thread (the host or a test calls this once).
    static void SetMainThread();

    // Runs the work queued so far, in the order posted, each item inside its own Guard, and
    // returns how many items ran. Work posted while draining waits for the next Drain, so a
    // callback that posts again cannot keep the frame from ending.
    static std::size_t Drain();

    // Items waiting for the next Drain.
    static std::size_t Pending();
};

}  // namespace engine
