/*
 * Serves clock readings from one shared Clocks object that Engine advances. Most getters return
 * what the last frame stored, while real time is read at the moment of the call. The setters
 * filter their input and write to the same object, so the scale and the cap first matter when the
 * next frame computes its delta.
 */
#include "engine/loop/Time.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {

// Taken during static initialisation, which is as close to process start as the program sees.
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

}  // namespace

namespace detail {

Clocks& TheClocks() {
    static Clocks clocks;
    return clocks;
}

double ProcessSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
}

// Replaces the whole state, settings such as timeScale included. lastFrameReal gets the current
// reading so that the first measured frame starts here and not at process start.
void ResetClocks(bool manual) {
    Clocks& c = TheClocks();
    c = Clocks{};
    c.manual = manual;
    c.lastFrameReal = manual ? 0.0 : ProcessSeconds();
}

}  // namespace detail

double Time::timeAsDouble() { return detail::TheClocks().time; }

float Time::deltaTime() {
    const auto& c = detail::TheClocks();
    return c.inFixedStep ? c.fixedDelta : static_cast<float>(c.delta);
}

float Time::smoothDeltaTime() { return static_cast<float>(detail::TheClocks().smoothDelta); }
float Time::unscaledTime() { return static_cast<float>(detail::TheClocks().unscaledTime); }
float Time::unscaledDeltaTime() { return static_cast<float>(detail::TheClocks().unscaledDelta); }

double Time::realtimeSinceStartupAsDouble() {
    const auto& c = detail::TheClocks();
    return c.manual ? c.manualReal : detail::ProcessSeconds();
}

float Time::timeScale() { return detail::TheClocks().timeScale; }

void Time::SetTimeScale(float scale) {
    // Zero is accepted and freezes scaled time while unscaled time goes on.
    if (std::isfinite(scale) && scale >= 0.0f) detail::TheClocks().timeScale = scale;
}

float Time::maximumDeltaTime() { return detail::TheClocks().maximumDelta; }

void Time::SetMaximumDeltaTime(float seconds) {
    // Zero is refused because it would cap each scaled delta at nothing.
    if (std::isfinite(seconds) && seconds > 0.0f) detail::TheClocks().maximumDelta = seconds;
}

float Time::fixedDeltaTime() { return detail::TheClocks().fixedDelta; }

void Time::SetFixedDeltaTime(float seconds) {
    // NaN has to be caught here: it fails the comparison below, would be stored, and then no fixed
    // step would ever come due.
    if (!std::isfinite(seconds)) return;
    detail::TheClocks().fixedDelta = seconds < 0.0001f ? 0.0001f : seconds;
}

float Time::fixedTime() { return static_cast<float>(detail::TheClocks().fixedTime); }
bool Time::inFixedTimeStep() { return detail::TheClocks().inFixedStep; }
int Time::frameCount() { return static_cast<int>(detail::TheClocks().frameCount); }

}  // namespace engine
