#include "framework/runtime/SimpleTimer.h"

// Sections:
//   1. TimerHandle
//   2. Creating and cancelling
//   3. The runner's step, pause and resume

#include <cmath>
#include <utility>

#include "engine/core/Guard.h"
#include "engine/loop/Time.h"
#include "engine/types/Types.h"
#include "framework/runtime/RemainingTimeText.h"

ENGINE_REGISTER(Tavik::Core::SimpleTimer, engine::Component);

namespace Tavik::Core {

namespace {
double GameTimeNow() { return engine::Time::timeAsDouble(); }
}  // namespace

// ---- 1. TimerHandle ---------------------------------------------------------------------

float SimpleTimer::TimerHandle::remainingTime() const {
    Timer* t = Get();
    return t ? static_cast<float>(t->executionTime - GameTimeNow()) : 0.0f;
}

std::string SimpleTimer::TimerHandle::timeRemainingString() const { return MinutesSecondsText(remainingTime()); }

std::string SimpleTimer::TimerHandle::timeRemainingStringSeconds() const { return WholeSecondsUpText(remainingTime()); }

SimpleTimer::TimerHandle SimpleTimer::TimerHandle::Then(float delay, std::function<void()> callback,
                                                        std::string tag) const {
    const Timer* t = Get();
    const double fromNow = t ? t->executionTime - GameTimeNow() + delay : delay;
    return Create(static_cast<float>(fromNow), std::move(callback), std::move(tag));
}

// ---- 2. Creating and cancelling ---------------------------------------------------------

void SimpleTimer::OnCreate() { runner.Prepare(MAX_TIMERS); }

SimpleTimer::TimerHandle SimpleTimer::Create(float delay, std::function<void()> callback, std::string tag) {
    SimpleTimer* self = instance();
    Timer* t = self->runner.Take();
    t->onComplete = std::move(callback);
    t->tag = std::move(tag);
    t->executionTime = GameTimeNow() + delay;
    t->isFinished = false;
    self->runner.Queue(t);
    return TimerHandle(self, t);
}

void SimpleTimer::CancelTimers(const std::string& tag) { instance()->runner.CancelTag(tag); }

// ---- 3. The runner's step, pause and resume ---------------------------------------------

void SimpleTimer::OnFrame() {
    if (paused) return;
    const double now = GameTimeNow();
    runner.Step([now](Timer& t) {
        if (t.isCancelled) return true;
        if (now < t.executionTime) return false;
        // A throwing callback is logged and its timer still leaves, so it cannot fire again
        // every frame nor keep the timers after it from firing.
        if (t.onComplete) engine::Guard("SimpleTimer onComplete", [&] { t.onComplete(); });
        return true;
    });
}

void SimpleTimer::OnAppFocus(bool focused) {
    if (focused)
        Resume();
    else
        Pause();
}

void SimpleTimer::OnAppPause(bool isPaused) {
    if (isPaused)
        Pause();
    else
        Resume();
}

void SimpleTimer::Pause() {
    // A second report while paused (focus lost and application paused both arrive) moves the
    // start of the pause to that report.
    paused = true;
    pauseTime = GameTimeNow();
}

void SimpleTimer::Resume() {
    // Only the first of the reports that come with one return moves the timers.
    if (!paused) return;
    const double away = GameTimeNow() - pauseTime;
    for (Timer* t : runner.running()) t->executionTime += away;
    paused = false;
}

}  // namespace Tavik::Core
