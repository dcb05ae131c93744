#pragma once
// ThreadUtility: which thread is the main one, the hand-over of callbacks from other threads to
// it, and named worker threads with uniform logging.
//
// The queue is the engine's main-thread queue (engine::MainThread), which the engine drains once
// per frame after every OnFrame (so after the frame host's Frame subscribers): a callback
// posted from any thread runs on the main thread in the next frame, in the order posted, and
// one posted during the drain waits for the frame after. No callback is lost or run twice.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Event.h"
#include "engine/core/Task.h"

namespace Mirelo {

class ThreadUtility {
public:
    // Records the calling thread as the main thread (the engine's hook after the first scene
    // load calls it; so does the frame host when it starts).
    static void SetMainThreadId();
    // Whether the caller is the main thread. Until a thread is recorded, the engine's own idea
    // of the main thread answers, so that work done before the recording is not deferred.
    static bool IsMainThread();

    // Runs the callback now on the main thread, else queues it for the next drain. An empty
    // callback is ignored.
    static void ExecuteOnMainThread(std::function<void()> callback);
    // Raises `event` now, or on the main thread when `onMainThread` is set; `owner` keeps the
    // object that holds the event alive until then. An event with no handlers is not raised.
    static void RaiseEvent(engine::SyncEvent<>& event, bool onMainThread, std::shared_ptr<const void> owner);
    // Runs what was queued so far, in order; callbacks queued meanwhile wait for the next call.
    static void InvokeAwaitingCallbacks();
    static bool WasDispatched();
    // Tells that a frame loop drains the queue (the frame host calls it every frame).
    static void MarkDispatched();

    // Starts a thread that runs `targetMethod` and then calls `callback` with the result text
    // ("Success", "Unexpected error", ...) on that thread. The caller owns the thread.
    static std::thread RunMethodInThread(std::string methodName, std::function<void()> targetMethod,
                                         std::function<void(const std::string&)> callback = nullptr);
    // The same for a method that gives a task; the thread waits for the task.
    static std::thread RunMethodInThreadAsync(std::string methodName, std::function<engine::Task<>()> targetMethod,
                                              std::function<void(const std::string&)> callback = nullptr);
};

}  // namespace Mirelo
