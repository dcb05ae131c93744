#pragma once
// SimpleCountdownTimer: the process-wide runner of countdowns in whole seconds of game time
// (the engine's scaled time since start). A countdown calls its tick callback at the start and
// after every counted second, then its completion callback when the count reaches zero, and
// gives the remaining time as a fraction and as texts for countdown widgets.
//
// Sections:
//   1. Timer (one pooled countdown record)
//   2. CountdownHandle (a generation-checked handle to one countdown)
//   3. Creating and cancelling countdowns
//   4. The runner component
//
// At most one second is counted per countdown per frame, and the next second is measured from
// the frame in which the last one was counted, so long frames slow a countdown down against
// game time. Unlike the game-time timers this runner has no pause handling of its own.
//
// Main thread only; nothing is locked.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/runtime/PooledRunner.h"
#include "framework/runtime/SafeInstancedManagerComponent.h"

namespace Tavik::Core {

class SimpleCountdownTimer : public SafeInstancedManagerComponent<SimpleCountdownTimer> {
public:
    class CountdownHandle;

    // ---- 1. Timer -----------------------------------------------------------------------

    struct Timer : PooledRecord {
        std::int32_t remainingSeconds = 0;
        std::int32_t totalSeconds = 0;
        double lastTick = 0.0;  // game time of the last counted second, or of the creation
        // Receives a handle rather than the record, so a callback that keeps it can never
        // reach a later countdown that reuses the record.
        std::function<void(const CountdownHandle&)> onTick;
        std::function<void()> onComplete;
        // Set when the countdown is cancelled through a handle and when it leaves the runner.
        bool isFinished = false;

        // remainingSeconds / totalSeconds within 0..1. A countdown of 0 seconds has nothing
        // left to count from its start, so it reads 0.
        float dt() const;
        float inverseDt() const { return 1.0f - dt(); }

        void Recycle() {
            isFinished = true;
            onTick = nullptr;
            onComplete = nullptr;
        }
    };

    // ---- 2. CountdownHandle -------------------------------------------------------------

    // Once its countdown has left the runner the handle reaches nothing: it reads as finished
    // with nothing remaining, and cancelling through it does nothing.
    class CountdownHandle : public FinishingHandle<SimpleCountdownTimer, Timer> {
    public:
        using FinishingHandle::FinishingHandle;

        std::int32_t remainingSeconds() const;
        // A tick callback may raise or lower the count; the runner reads it after the tick.
        void SetRemainingSeconds(std::int32_t seconds) const;
        std::int32_t totalSeconds() const;
        float dt() const;         // 1 at the start, 0 at the end
        float inverseDt() const;  // 0 at the start, 1 at the end
        // remainingSeconds as minutes and seconds: 75 gives "1:15", 9 gives "0:09"; whole hours
        // are not shown; a count below zero shows "0:00".
        std::string timeRemainingString() const;
        // remainingSeconds as decimal digits; a count below zero shows "0".
        std::string timeRemainingStringSecondsOnly() const;
    };

    // ---- 3. Creating and cancelling -----------------------------------------------------

    static constexpr int MAX_TIMERS = 200;

    // Calls onTick at once, with `seconds` remaining.
    static CountdownHandle Create(std::int32_t seconds, std::function<void(const CountdownHandle&)> onTick = nullptr,
                                  std::function<void()> onComplete = nullptr, std::string tag = "");
    // Cancels the running countdowns (not those still pending) with this non-empty tag.
    static void CancelTimers(const std::string& tag);

    // ---- 4. The runner component --------------------------------------------------------

    int numTimers() const { return static_cast<int>(runner.running().size()); }
    int poolSize() const { return static_cast<int>(runner.recordCount()); }

    void OnCreate() override;
    void OnFrame() override;

private:
    bool Advance(Timer& t, double now);

    PooledRunner<Timer> runner;
};

}  // namespace Tavik::Core
