#pragma once
// Engine: runs the frames. One frame, in this order:
//    1. Clocks advance (real time, unscaled delta, scaled delta capped by maximumDeltaTime
//       and scaled by timeScale, zero while paused); frameCount += 1.
//    2. Input of this frame is latched from the input source.
//    3. OnStart of every enabled component that has not started, in creation order.
//    4. Fixed steps: the scaled-time accumulator runs 0..n steps of fixedDeltaTime; each step
//       runs OnPhysicsStep of every component, the routines waiting for PhysicsStep, then the
//       physics step hook (simulation and trigger reports, installed by the physics module).
//    5. OnFrame of every enabled component of an active object, in creation order.
//    6. Routines waiting for the next frame, a time that has come, or a condition; then the
//       after-frame hooks (the animators evaluate their states and raise clip events).
//    7. OnLateFrame (then OnDrawOverlay).
//    8. The main-thread queue is drained (MainThread::Drain).
//    9. Routines waiting for the end of the frame.
//   10. Destroy requests take effect; scene loads asked for during the frame happen.
//   11. End-of-frame hooks (the preference store writes what changed).
// Every callback runs inside the exception boundary: what escapes is logged with its origin
// and the next callback runs.
//
// Clocks: real by default. ClockMode::Manual (tests, the headless host) moves real time only
// when told: Step(dt) advances it by dt, AdvanceRealTime moves it alone (also from inside a
// callback), so a test can move real time and game time apart.
//
// One Engine at a time. Destroying it destroys every object (OnDisabled, OnDestroyed), stops
// every routine and then resets the engine's process-wide state through ResetProcessState, so
// each test starts from a clean engine.

#include <cstdint>
#include <functional>

#include "engine/core/Event.h"

namespace engine {

class InputSource;

enum class ClockMode { Real, Manual };

class Engine {
public:
    explicit Engine(ClockMode mode = ClockMode::Real);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine, or null.
    static Engine* Current();

    // One frame whose unscaled delta is the real time since the previous frame.
    void Step();
    // One frame of `deltaSeconds` (negative or non-finite counts as 0). Under the manual clock
    // real time advances by the same amount.
    void Step(float deltaSeconds);
    void RunFrames(int count, float deltaSeconds = 1.0f / 60.0f);
    // Enough frames of deltaSeconds to cover `seconds`.
    void RunFor(float seconds, float deltaSeconds = 1.0f / 60.0f);
    // Steps until the predicate holds (tested before each frame); false if maxFrames ran out.
    bool RunUntil(const std::function<bool()>& predicate, int maxFrames = 100000, float deltaSeconds = 1.0f / 60.0f);

    // Manual clock only: moves real time (realtimeSinceStartup, RealSeconds waits, and the
    // wall clock when a test has set it) without running a frame.
    void AdvanceRealTime(double seconds);

    // Application events, delivered to every created component of an active object
    // (OnAppPause / OnAppFocus / OnAppQuit) and then to the hooks below. While paused, scaled
    // time does not advance.
    void Pause(bool paused);
    void Focus(bool focused);
    void Quit();
    bool isPaused() const { return paused_; }
    bool isFocused() const { return focused_; }
    bool hasQuit() const { return quit_; }
    bool inFrame() const;
    ClockMode clockMode() const { return mode_; }

    // Not owned; null means no input.
    void SetInputSource(InputSource* source) { input_ = source; }
    InputSource* inputSource() const { return input_; }

    // Hooks of engine-level services, kept across Engine instances; subscribe with an owner
    // (Add(owner, fn)) or remove the subscription when the service goes.
    static Event<>& EndOfFrameHooks();
    // Run each frame after OnFrame and the routines, before OnLateFrame: systems that evaluate
    // what the frame's game code has set up (the animators) and whose results OnLateFrame reads.
    static Event<>& AfterFrameHooks();
    static Event<bool>& AppPauseHooks();
    static Event<bool>& AppFocusHooks();
    static Event<>& AppQuitHooks();
    // The physics simulation for one fixed step of `seconds` (empty: no physics).
    static void SetPhysicsStep(std::function<void(float seconds)> step);

    // The one reset of the engine's process-wide state, run by the destructor after every
    // object is gone: clocks and time settings, input, the screen, the physics layers and
    // their collision matrix, the current preference store (an empty in-memory one; the old
    // one writes what it has pending), the culture (invariant), the wall clock of tests, the
    // overlay, haptics and audio listener records, opened addresses and temporary render
    // targets. Kept on purpose: the engine-level hooks above, registered types, the data
    // folder and the random generator's state (tests seed it). A new piece of process-wide
    // state gets its reset here.
    static void ResetProcessState();

private:
    void RunFrame(double unscaledDelta);

    ClockMode mode_;
    InputSource* input_ = nullptr;
    bool paused_ = false;
    bool focused_ = true;
    bool quit_ = false;
};

}  // namespace engine
