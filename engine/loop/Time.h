#pragma once
// Time: the engine's clocks, as the frame loop advanced them.
//
// - time, deltaTime: game time, scaled by timeScale, frozen within a frame. time reads exactly
//   0 until the first frame advances it (so code run while the first scene is built sees 0).
// - unscaledTime, unscaledDeltaTime: the same without scaling.
// - realtimeSinceStartup: seconds since the process started; LIVE, read afresh on every call,
//   so it moves within a frame. Under the manual clock (tests) it moves only when the test
//   moves it: by stepping frames or by Engine::AdvanceRealTime, even from inside a callback.
// - frameCount: frames begun so far.
// Inside a fixed (physics) step, deltaTime reads fixedDeltaTime.
//
// Clocks are kept in double precision and handed out as floats, the engine's precision.

#include <cstdint>

namespace engine {

class Time {
public:
    static float time() { return static_cast<float>(timeAsDouble()); }
    static double timeAsDouble();
    static float deltaTime();
    static float smoothDeltaTime();
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
    static double realtimeSinceStartupAsDouble();
    static float timeScale();
    // Negative and non-finite scales are refused (kept at the previous value).
    static void SetTimeScale(float scale);
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static float fixedDeltaTime();
    // Values below 0.0001 s are raised to it so a fixed step can never spin forever.
    static void SetFixedDeltaTime(float seconds);
    static float fixedTime();
    static bool inFixedTimeStep();
    static int frameCount();
};

namespace detail {

// The state behind Time, advanced by Engine.
struct Clocks {
    bool manual = false;
    double manualReal = 0.0;  // the manual real-time clock
    double time = 0.0;
    double delta = 0.0;
    double smoothDelta = 0.0;
    double unscaledTime = 0.0;
    double unscaledDelta = 0.0;
    float timeScale = 1.0f;
    float maximumDelta = 1.0f / 3.0f;
    float fixedDelta = 0.02f;
    double fixedTime = 0.0;
    double fixedAccumulator = 0.0;
    bool inFixedStep = false;
    std::int64_t frameCount = 0;
    double lastFrameReal = 0.0;
    bool paused = false;
};

Clocks& TheClocks();
// Real seconds since process start, from the steady clock (ignores the manual clock).
double ProcessSeconds();
// Back to the state of a fresh process (time 0, scale 1, ...), keeping the clock mode.
void ResetClocks(bool manual);

}  // namespace detail

}  // namespace engine
