#pragma once
// CInvoker: the process-wide scheduler of delayed and repeating calls, on the unscaled
// real-time clock (seconds since the process started), so queued calls keep running while
// game time is slowed or stopped.
//
// Sections:
//   1. InvokableItem and CallHandle
//   2. The scheduler (static queueing, cancelling and look-ups; the per-frame step)
//
// How a call travels: a queueing operation appends it to `invokeListPendingAddition`; the
// scheduler's next per-frame step moves it to `invokeList`, in queue order, and fires it from
// there once its time has come. Cancelling, counting and look-ups by id see `invokeList` only,
// so a call queued and cancelled before any step has taken it over still fires.
//
// The scheduler lives on a persistent scene object named "_OrvenicInvoker", made on the first
// use of Instance(). Main thread only; nothing is locked.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace Tavik::Core {

class CInvoker : public engine::Component {
public:
    // ---- 1. InvokableItem and CallHandle ------------------------------------------------

    // One scheduled call.
    struct InvokableItem {
        // The due time is the delay counted from now on the real-time clock, except while
        // game time is still exactly 0 (the first scene is being set up): then it is the
        // delay counted from process start.
        InvokableItem(std::function<void()> func, float delay, std::string id = "", std::int32_t repetitions = 1);

        std::function<void()> func;  // may be empty: a due call then only uses up a repetition
        // Kept in double precision: a float clock loses whole milliseconds after a day of
        // running, and the engine's clock is double underneath.
        double executeAtTime = 0.0;
        std::string id;  // "" when the caller gave none
        float delay = 0.0f;
        std::int32_t repetitions = 1;  // 0 or less: finished or cancelled
    };

    // Names a call by id only: every operation looks the call up again, so a handle to a call
    // that has ended is harmless.
    class CallHandle {
    public:
        explicit CallHandle(std::string id) : id(std::move(id)) {}

        void Cancel() const;
        void AddRepetitions(std::int32_t num) const;
        // True while the scheduler's list holds the call (also once cancelled, until the end
        // of the next step); false for a fresh handle until the next step takes the call over.
        bool IsValid() const;

        std::string id;
    };

    // ---- 2. The scheduler ---------------------------------------------------------------

    // The scheduler, made on a new "_OrvenicInvoker" object when there is none (never made,
    // or its object was destroyed; the calls of a destroyed scheduler are lost).
    static CInvoker& Instance();

    static void InvokeDelayed(std::function<void()> func, float delaySeconds = 0.0f, std::string id = "");
    static void InvokeDelayedRepeating(std::function<void()> func, float delaySeconds = 0.0f,
                                       std::int32_t repetitions = 1, std::string id = "");
    // Queues the call under a fresh GUID text and returns a handle to it.
    static CallHandle InvokeDelayedCancelable(std::function<void()> func, float delaySeconds = 0.0f,
                                              std::int32_t repetitions = 1);

    static void CancelAll();
    // True when at least one listed call had exactly this id.
    static bool CancelInvoke(const std::string& id);
    static bool HasTimer(const std::string& id);
    static void AddRepetitions(const std::string& timerID, std::int32_t num);

    // Real time between the last two steps; the first step's is the whole time since start.
    float RealDeltaTime() const { return static_cast<float>(fRealDeltaTime); }

    void OnStart() override;
    void OnFrame() override;

    // Read-only views for tests and diagnostics.
    const std::vector<InvokableItem>& listed() const { return invokeList; }
    const std::vector<InvokableItem>& pending() const { return invokeListPendingAddition; }

private:
    // The instance when it exists; never creates one (look-ups must not make a scheduler).
    static CInvoker* Existing();
    void Queue(InvokableItem item);
    void Step();

    static engine::Ref<CInvoker> _instance;

    double fRealTimeLastFrame = 0.0;
    double fRealDeltaTime = 0.0;
    std::vector<InvokableItem> invokeList;
    std::vector<InvokableItem> invokeListPendingAddition;
};

}  // namespace Tavik::Core
