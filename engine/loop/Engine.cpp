/*
 * Turns the stepping calls into passes of RunFrame, which moves the clocks and then hands control
 * to lifecycle, routines, queue and hooks in a fixed order. Time values live in
 * detail::TheClocks() and the in-frame flag in detail::TheWorld(), outside the Engine object,
 * which is why both constructor and destructor reset clocks. Pause, Focus and Quit act only on a
 * change and tell the components before the hooks.
 */
#include "engine/loop/Engine.h"

#include <cassert>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/core/Guard.h"
#include "engine/core/MainThread.h"
#include "engine/input/Input.h"
#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/routines/Routine.h"
#include "engine/scene/World.h"
#include "engine/device/Haptics.h"
#include "engine/physics/Layers.h"
#include "engine/device/Browser.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/loop/DateTime.h"
#include "engine/ui/OverlayGui.h"

namespace engine {

namespace {

Engine* current = nullptr;

// A function-local static is built on first use, so a step can be installed during static
// initialisation whatever the order of the source files.
std::function<void(float)>& PhysicsStepHook() {
    static std::function<void(float)> hook;
    return hook;
}

// A fixed step that has fallen this far behind gives up the rest rather than spiral.
constexpr int kMaxFixedStepsPerFrame = 1000;

}  // namespace

Engine::Engine(ClockMode mode) : mode_(mode) {
    assert(!current && "only one Engine may run at a time");
    current = this;
    MainThread::SetMainThread();
    detail::ResetClocks(mode == ClockMode::Manual);
    Input::Reset();
}

Engine::~Engine() {
    // Work posted for the main thread runs while the objects it may refer to still exist.
    MainThread::Drain();
    RoutineRunner::StopAll();
    detail::Lifecycle::DestroyEverything();
    // Stopped again in case a callback run by DestroyEverything started a routine.
    RoutineRunner::StopAll();
    ResetProcessState();
    if (current == this) current = nullptr;
}

void Engine::ResetProcessState() {
    // Returns to the real clock, whichever mode the engine ran in.
    detail::ResetClocks(false);
    Input::Reset();
    Screen::Reset();
    Layers::ResetToDefaults();
    PreferenceStore::SetCurrent(nullptr);
    Culture::SetCurrent(Culture::Invariant());
    DateTime::UseSystemClock();
    DateTime::SetLocalOffsetForTests(std::nullopt);
    OverlayGui::Reset();
    Haptics::ResetForTests();
    AudioListener::ResetForTests();
    Browser::ClearOpenedUrls();
    RenderTexture::ClearTemporaryPool();
}

Engine* Engine::Current() { return current; }

bool Engine::inFrame() const { return detail::TheWorld().inFrame; }

Event<>& Engine::EndOfFrameHooks() {
    static Event<> hooks;
    return hooks;
}
Event<>& Engine::AfterFrameHooks() {
    static Event<> hooks;
    return hooks;
}
Event<bool>& Engine::AppPauseHooks() {
    static Event<bool> hooks;
    return hooks;
}
Event<bool>& Engine::AppFocusHooks() {
    static Event<bool> hooks;
    return hooks;
}
Event<>& Engine::AppQuitHooks() {
    static Event<> hooks;
    return hooks;
}

void Engine::SetPhysicsStep(std::function<void(float)> step) { PhysicsStepHook() = std::move(step); }

void Engine::Step() {
    const auto& c = detail::TheClocks();
    double now = Time::realtimeSinceStartupAsDouble();
    // lastFrameReal was stored by the previous frame or by ResetClocks. Under the manual clock
    // this is what AdvanceRealTime added since: AdvanceRealTime(0.5) followed by Step() gives a
    // frame of 0.5 s.
    RunFrame(std::max(0.0, now - c.lastFrameReal));
}

void Engine::Step(float deltaSeconds) {
    double dt = std::isfinite(deltaSeconds) && deltaSeconds > 0.0f ? deltaSeconds : 0.0;
    // RunFrame refuses a nested call, so real time must not move for one either. Advancing before
    // RunFrame lets lastFrameReal include dt, and a Step() right after sees no leftover time.
    if (mode_ == ClockMode::Manual && !inFrame()) AdvanceRealTime(dt);
    RunFrame(dt);
}

void Engine::RunFrames(int count, float deltaSeconds) {
    for (int i = 0; i < count; ++i) Step(deltaSeconds);
}

void Engine::RunFor(float seconds, float deltaSeconds) {
    if (!(deltaSeconds > 0.0f) || !(seconds > 0.0f)) return;
    // The small subtraction absorbs float rounding before ceil. 0.3f / 0.1f comes out near
    // 3.00000007, which would otherwise give 4 frames instead of 3; 1 s at 0.3 s still gives 4.
    int frames = static_cast<int>(std::ceil(static_cast<double>(seconds) / deltaSeconds - 1e-6));
    RunFrames(frames, deltaSeconds);
}

bool Engine::RunUntil(const std::function<bool()>& predicate, int maxFrames, float deltaSeconds) {
    for (int i = 0; i < maxFrames; ++i) {
        if (predicate()) return true;
        Step(deltaSeconds);
    }
    // Tested once more so that a condition met by the last frame counts. With maxFrames at 0 this
    // is the only test.
    return predicate();
}

void Engine::AdvanceRealTime(double seconds) {
    if (mode_ != ClockMode::Manual) {
        Debug::LogWarning("Engine::AdvanceRealTime needs the manual clock; ignored");
        return;
    }
    // Written as a negated comparison so NaN is rejected along with zero and negative values;
    // manual time therefore never runs backwards.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    detail::TheClocks().manualReal += seconds;
    DateTime::AdvanceForTests(seconds);
}

void Engine::RunFrame(double dt) {
    detail::World& w = detail::TheWorld();
    // Checked before any clock is touched, so a refused call leaves the running frame's times as
    // they were.
    if (w.inFrame) {
        Debug::LogError("Engine::Step was called from inside a frame; ignored");
        return;
    }
    detail::Clocks& c = detail::TheClocks();

    // 1. Clocks.
    c.frameCount += 1;
    c.unscaledDelta = dt;
    c.unscaledTime += dt;
    // The cap comes before the scale: dt 0.5 with a cap of 1/3 and timeScale 2 gives about 0.667.
    // The unscaled values above keep the full 0.5.
    double scaled = c.paused ? 0.0 : std::min(dt, static_cast<double>(c.maximumDelta)) * c.timeScale;
    c.delta = scaled;
    c.time += scaled;
    // The first frame seeds the average; later ones move it a fifth of the way. From 0.02, a frame
    // of 0.07 gives 0.03.
    c.smoothDelta = c.frameCount == 1 ? scaled : c.smoothDelta + (scaled - c.smoothDelta) * 0.2;
    // Read at the start of the frame, so the next Step() also counts the time this frame spends in
    // callbacks.
    c.lastFrameReal = Time::realtimeSinceStartupAsDouble();
    w.inFrame = true;

    // 2. Input.
    Input::Latch(input_);

    // 3. Starts.
    detail::Lifecycle::RunStarts();

    // 4. Fixed steps.
    c.fixedAccumulator += scaled;
    // Copied once, so a callback that changes fixedDelta does not alter the loop's step length
    // until the next frame.
    const double fixed = c.fixedDelta;
    int steps = 0;
    // The tolerance lets a step run when rounding leaves the accumulator a hair short. With 0.05
    // gathered and steps of 0.02, two steps run and 0.01 carries over.
    while (c.fixedAccumulator + 1e-9 >= fixed) {
        if (++steps > kMaxFixedStepsPerFrame) {
            // The backlog is dropped, not postponed, and fixedTime counts only the steps that ran.
            c.fixedAccumulator = 0.0;
            break;
        }
        c.fixedAccumulator -= fixed;
        c.fixedTime += fixed;
        c.inFixedStep = true;
        detail::Lifecycle::RunPhysicsStep();
        RoutineRunner::ResumePhysicsStep();
        if (auto& hook = PhysicsStepHook()) Guard("physics step", [&] { hook(static_cast<float>(fixed)); });
        c.inFixedStep = false;
    }
    // The tolerance above can leave a tiny negative remainder.
    if (c.fixedAccumulator < 0.0) c.fixedAccumulator = 0.0;

    // 5-7. Frame, routines, late frame.
    detail::Lifecycle::RunFrame();
    RoutineRunner::ResumeFrameWaits();
    AfterFrameHooks().Invoke();
    detail::Lifecycle::RunLateFrame();
    detail::Lifecycle::RunDrawOverlay();

    // 8. Main-thread queue.
    MainThread::Drain();

    // 9. End of frame routines.
    RoutineRunner::ResumeEndOfFrame();

    // 10. Destroys, then scene loads.
    detail::Lifecycle::ProcessEndOfFrame();
    // Cleared before loads and end-of-frame hooks, so inFrame() reads false in both and a Step
    // made there is not refused.
    w.inFrame = false;
    detail::Lifecycle::ProcessPendingLoads();

    // 11. End-of-frame hooks.
    EndOfFrameHooks().Invoke();
}

void Engine::Pause(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    detail::TheClocks().paused = paused;
    detail::Lifecycle::SendAppPause(paused);
    AppPauseHooks().Invoke(paused);
}

void Engine::Focus(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    detail::Lifecycle::SendAppFocus(focused);
    AppFocusHooks().Invoke(focused);
}

void Engine::Quit() {
    if (quit_) return;
    // Set before the callbacks, so a Quit called from one of them returns at once. RunFrame does
    // not read this flag; whoever steps the engine decides when to stop.
    quit_ = true;
    detail::Lifecycle::SendAppQuit();
    AppQuitHooks().Invoke();
}

}  // namespace engine
