/*
 * Counts whole seconds of scaled game time down for pooled countdown records. Create fills a
 * record, queues it and ticks once; from then on OnFrame has the runner pass its records to
 * Advance, which counts, ticks and finally completes them. Handles look their record up again on
 * each call and fall back to the values of a finished countdown once it is gone.
 */
#include "framework/runtime/SimpleCountdownTimer.h"

// Sections:
//   1. Timer and CountdownHandle
//   2. Creating and cancelling
//   3. The runner's step

#include <cstdint>
#include <utility>

#include "engine/core/Guard.h"
#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/types/Types.h"
#include "framework/runtime/RemainingTimeText.h"

ENGINE_REGISTER(Tavik::Core::SimpleCountdownTimer, engine::Component);

namespace Tavik::Core {

// ---- 1. Timer and CountdownHandle -------------------------------------------------------

float SimpleCountdownTimer::Timer::dt() const {
    // Without this a countdown of 0 seconds would divide 0 by 0 and give NaN.
    if (totalSeconds == 0) return 0.0f;
    // The casts avoid integer division: 45 of 60 gives 0.75. A count raised above the total, say
    // 90 of 60, clamps to 1.
    return engine::Mathf::Clamp01(static_cast<float>(remainingSeconds) / static_cast<float>(totalSeconds));
}

std::int32_t SimpleCountdownTimer::CountdownHandle::remainingSeconds() const {
    Timer* t = Get();
    return t ? t->remainingSeconds : 0;
}

void SimpleCountdownTimer::CountdownHandle::SetRemainingSeconds(std::int32_t seconds) const {
    // The total stays as created, so changing the count also moves dt and inverseDt.
    if (Timer* t = Get()) t->remainingSeconds = seconds;
}

std::int32_t SimpleCountdownTimer::CountdownHandle::totalSeconds() const {
    Timer* t = Get();
    return t ? t->totalSeconds : 0;
}

float SimpleCountdownTimer::CountdownHandle::dt() const {
    Timer* t = Get();
    return t ? t->dt() : 0.0f;
}

float SimpleCountdownTimer::CountdownHandle::inverseDt() const {
    Timer* t = Get();
    // An ended countdown reads as fully elapsed, matching the 0 that dt gives.
    return t ? t->inverseDt() : 1.0f;
}

std::string SimpleCountdownTimer::CountdownHandle::timeRemainingString() const {
    return MinutesSecondsText(remainingSeconds());
}

std::string SimpleCountdownTimer::CountdownHandle::timeRemainingStringSecondsOnly() const {
    return std::to_string(remainingSeconds());
}

// ---- 2. Creating and cancelling ---------------------------------------------------------

void SimpleCountdownTimer::OnCreate() { runner.Prepare(MAX_TIMERS); }

SimpleCountdownTimer::CountdownHandle SimpleCountdownTimer::Create(
    std::int32_t seconds, std::function<void(const CountdownHandle&)> onTick, std::function<void()> onComplete,
    std::string tag) {
    SimpleCountdownTimer* self = instance();
    Timer* t = self->runner.Take();
    t->onComplete = std::move(onComplete);
    t->onTick = std::move(onTick);
    t->tag = std::move(tag);
    t->remainingSeconds = seconds;
    t->totalSeconds = seconds;
    t->isFinished = false;
    // The first second is measured from the creation, not from the first step.
    t->lastTick = engine::Time::timeAsDouble();
    // Queued before the first tick, so a throwing tick cannot leak the record from the pool.
    self->runner.Queue(t);
    CountdownHandle handle(self, t);
    if (t->onTick) engine::Guard("SimpleCountdownTimer onTick", [&] { t->onTick(handle); });
    return handle;
}

void SimpleCountdownTimer::CancelTimers(const std::string& tag) { instance()->runner.CancelTag(tag); }

// ---- 3. The runner's step ---------------------------------------------------------------

void SimpleCountdownTimer::OnFrame() {
    const double now = engine::Time::timeAsDouble();
    // One reading of the time serves the whole step; a true result from Advance means the
    // countdown is over.
    runner.Step([this, now](Timer& t) { return Advance(t, now); });
}

bool SimpleCountdownTimer::Advance(Timer& t, double now) {
    // A cancelled countdown leaves here, before either callback can run.
    if (t.isCancelled) return true;
    if (now - t.lastTick < 1.0) return false;
    // With a last tick at 10.0 and a frame at 11.3, the next second is due at 12.3, not 12.0.
    t.lastTick = now;
    // A count that a caller set to the lowest value has nothing below it; it completes below.
    if (t.remainingSeconds > INT32_MIN) t.remainingSeconds -= 1;
    if (t.onTick) {
        const CountdownHandle handle(this, &t);
        engine::Guard("SimpleCountdownTimer onTick", [&] { t.onTick(handle); });
    }
    // Read after the tick, which may have changed the count.
    if (t.remainingSeconds > 0) return false;
    if (t.onComplete) engine::Guard("SimpleCountdownTimer onComplete", [&] { t.onComplete(); });
    return true;
}

}  // namespace Tavik::Core
