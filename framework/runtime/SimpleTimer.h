#pragma once
// SimpleTimer: the process-wide runner of one-shot callbacks at a point of game time (the
// engine's scaled time since start), with tags for cancelling groups, chained follow-ups and
// remaining-time texts for display.
//
// Sections:
//   1. Timer (one pooled timer record)
//   2. TimerHandle (a generation-checked handle to one timer)
//   3. Creating and cancelling timers
//   4. The runner component (step, pause and resume)
//
// Timers stop with game time, and also while the application is unfocused or paused: on
// resume every running timer is pushed back by the game time that passed meanwhile. A timer
// created during a step waits in the pending list until the next step takes it over, and can
// fire in that step.
//
// Main thread only; nothing is locked.

#include <functional>
#include <string>

#include "framework/runtime/PooledRunner.h"
#include "framework/runtime/SafeInstancedManagerComponent.h"

namespace Tavik::Core {

class SimpleTimer : public SafeInstancedManagerComponent<SimpleTimer> {
public:
    // ---- 1. Timer -----------------------------------------------------------------------

    struct Timer : PooledRecord {
        // Seconds of game time. Kept in double precision, as the engine's clock is, so a
        // timer set in a long session still fires on the frame it is due.
        double executionTime = 0.0;
        std::function<void()> onComplete;
        // Set when the timer is cancelled through a handle and when it leaves the runner.
        bool isFinished = false;

        void Recycle() {
            isFinished = true;
            onComplete = nullptr;
        }
    };

    // ---- 2. TimerHandle -----------------------------------------------------------------

    // Once its timer has left the runner the handle reaches nothing: it reads as finished,
    // with no time remaining, and cancelling through it does nothing.
    class TimerHandle : public FinishingHandle<SimpleTimer, Timer> {
    public:
        using FinishingHandle::FinishingHandle;

        // Game time still to wait; negative once due; 0 once the timer has ended.
        float remainingTime() const;
        // The remaining time as minutes and seconds, "1:15" for 75.4 s (whole hours are not
        // shown: 3725 s gives "2:05"); a timer that is due shows "0:00".
        std::string timeRemainingString() const;
        // The remaining time rounded up to whole seconds: "5" for 4.2 s; a due timer shows "0".
        std::string timeRemainingStringSeconds() const;
        // A new timer due `delay` seconds after this timer's execution time, so chains keep
        // their spacing even when this call comes late. On a handle whose timer has ended there
        // is no execution time left to count from: the follow-up is then due `delay` from now.
        TimerHandle Then(float delay, std::function<void()> callback, std::string tag = "") const;
    };

    // ---- 3. Creating and cancelling -----------------------------------------------------

    static constexpr int MAX_TIMERS = 4096;

    static TimerHandle Create(float delay, std::function<void()> callback, std::string tag = "");
    // Cancels the running timers (not those still pending) with this non-empty tag.
    static void CancelTimers(const std::string& tag);

    // ---- 4. The runner component --------------------------------------------------------

    // Running timers; created ones that no step has taken over yet are not counted.
    int numTimers() const { return static_cast<int>(runner.running().size()); }
    bool isPaused() const { return paused; }
    int poolSize() const { return static_cast<int>(runner.recordCount()); }

    void OnCreate() override;
    void OnFrame() override;
    void OnAppFocus(bool focused) override;
    void OnAppPause(bool isPaused) override;

private:
    void Pause();
    void Resume();

    PooledRunner<Timer> runner;
    bool paused = false;
    double pauseTime = 0.0;
};

}  // namespace Tavik::Core
