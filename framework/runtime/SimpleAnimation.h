#pragma once
// SimpleAnimation: the process-wide runner of short tweens on scaled frame time. A tween feeds
// its progress (0 to 1, optionally eased) to a per-frame callback over a duration, after an
// optional delay, and then calls its completion callback.
//
// Sections:
//   1. TimeStep and Animation (one pooled tween record)
//   2. AnimationHandle (a generation-checked handle to one tween)
//   3. Starting and cancelling tweens
//   4. Ready-made tweens (position, rotation, arcs, scale)
//   5. The runner component
//
// How a tween travels: Animate takes a record from the pool, calls onFrame(0) at once and
// appends the record to the pending list; the runner's next step takes it over and advances
// it in that same step; a finished or cancelled tween goes back to the pool at the end of the
// step. Tweens move with scaled frame time, so they slow down and stop with game time, and the
// runner stands still altogether while the application is paused or unfocused.
//
// A handle stays usable after its tween has ended: it then reaches nothing, even when the pool
// has given the record to a later tween.
//
// Main thread only; nothing is locked.

#include <functional>
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "framework/runtime/PooledRunner.h"
#include "framework/runtime/SafeInstancedManagerComponent.h"

namespace engine {
class Transform;
}

namespace Tavik::Core {

class SimpleAnimation : public SafeInstancedManagerComponent<SimpleAnimation> {
public:
    // ---- 1. TimeStep and Animation ------------------------------------------------------

    enum class TimeStep { LINEAR = 0, SMOOTH = 1 };

    struct Animation : PooledRecord {
        float time = 0.0f;   // duration, seconds
        float delay = 0.0f;  // scaled time still to wait before the tween moves
        TimeStep timeStep = TimeStep::LINEAR;
        std::function<void(float)> onFrame;
        std::function<void()> onComplete;
        bool isActive = false;  // from the start until cancelled through a handle or pooled
        float dt = 0.0f;        // raw progress, 0 to 1

        void Cancel() {
            isActive = false;
            isCancelled = true;
        }
        void Recycle() {
            isActive = false;
            // The callbacks may hold captured state; it goes with the tween.
            onFrame = nullptr;
            onComplete = nullptr;
        }
    };

    // ---- 2. AnimationHandle -------------------------------------------------------------

    class AnimationHandle : public PooledHandle<SimpleAnimation, Animation> {
    public:
        using PooledHandle::PooledHandle;
        // Cancels the tween it was made for; nothing once that tween has ended.
        void Cancel() const {
            if (Animation* a = Get()) a->Cancel();
        }
        // True from the start until the tween is cancelled through a handle or has ended.
        bool isActive() const {
            Animation* a = Get();
            return a && a->isActive;
        }
    };

    // ---- 3. Starting and cancelling -----------------------------------------------------

    static constexpr int MAX_ANIMATIONS = 256;

    // A duration of 0 or less completes at the first step in which scaled time moves.
    static AnimationHandle Animate(float time, float delay, TimeStep timeStep,
                                   std::function<void(float)> onFrame = nullptr,
                                   std::function<void()> onComplete = nullptr, std::string tag = "");
    static AnimationHandle AnimateLinear(float time, float delay, std::function<void(float)> onFrame = nullptr,
                                         std::function<void()> onComplete = nullptr, std::string tag = "");
    static AnimationHandle AnimateLinear(float time, std::function<void(float)> onFrame = nullptr,
                                         std::function<void()> onComplete = nullptr, std::string tag = "");
    // Cancels the running tweens (not those still pending) with this non-empty tag.
    static void CancelAnimations(const std::string& tag);

    // ---- 4. Ready-made tweens -----------------------------------------------------------
    // Each reads its start state from `t` at the call and applies it at once. A frame in
    // which the moved object, or a target object, no longer exists is skipped; the tween still
    // runs to its end and calls onComplete.

    using Callback = std::function<void()>;
    using Vector3 = engine::Vector3;
    using Quaternion = engine::Quaternion;
    using Transform = engine::Transform;

    static AnimationHandle AnimatePosition(float time, Transform* t, Vector3 to, Callback onComplete = nullptr,
                                           TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimateLocalPosition(float time, Transform* t, Vector3 to, Callback onComplete = nullptr,
                                                TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimatePosition(float time, Transform* t, Transform* to, Callback onComplete = nullptr,
                                           TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimateRotation(float time, Transform* t, Quaternion to, Callback onComplete = nullptr,
                                           TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimateRotation(float time, Transform* t, Transform* to, Callback onComplete = nullptr,
                                           TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimatePositionRotation(float time, Transform* t, Vector3 toPos, Quaternion toRot,
                                                   Callback onComplete = nullptr,
                                                   TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimatePositionRotation(float time, Transform* t, Transform* toPos, Quaternion toRot,
                                                   Callback onComplete = nullptr,
                                                   TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimateLocalPositionHeightCurve(float time, Transform* t, Vector3 to, float height = 1.5f,
                                                           Callback onComplete = nullptr,
                                                           TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimatePositionHeightCurve(float time, Transform* t, Vector3 to, float height = 1.5f,
                                                      Callback onComplete = nullptr,
                                                      TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimatePositionHeightCurve(float time, Transform* t, Transform* to, float height = 1.5f,
                                                      Callback onComplete = nullptr,
                                                      TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimatePositionRotationHeightCurve(float time, Transform* t, Transform* toPos,
                                                              Quaternion toRot, float height = 1.5f,
                                                              Callback onComplete = nullptr,
                                                              TimeStep timeStep = TimeStep::LINEAR,
                                                              std::string tag = "");
    static AnimationHandle AnimatePositionRotationHeightCurve(float time, Transform* t, Vector3 toPos,
                                                              Quaternion toRot, float height = 1.5f,
                                                              Callback onComplete = nullptr,
                                                              TimeStep timeStep = TimeStep::LINEAR,
                                                              std::string tag = "");
    static AnimationHandle AnimateLocalPositionRotationHeightCurve(float time, Transform* t, Vector3 toPos,
                                                                   Quaternion toRot, float height = 1.5f,
                                                                   Callback onComplete = nullptr,
                                                                   TimeStep timeStep = TimeStep::LINEAR,
                                                                   std::string tag = "");
    // Grows from 0 to 1 whatever the scale was.
    static AnimationHandle AnimateLocalScaleTo1(float time, Transform* t, Callback onComplete = nullptr,
                                                TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");
    static AnimationHandle AnimateLocalScaleTo0(float time, Transform* t, Callback onComplete = nullptr,
                                                TimeStep timeStep = TimeStep::LINEAR, std::string tag = "");

    // ---- 5. The runner component --------------------------------------------------------

    // Running tweens; started ones that no step has taken over yet are not counted.
    int numAnimations() const { return static_cast<int>(runner.running().size()); }
    bool isPaused() const { return paused; }
    // Records made so far (256 up front; more only when that many run at once).
    int poolSize() const { return static_cast<int>(runner.recordCount()); }

    void OnCreate() override;
    void OnFrame() override;
    // The latest of the focus and pause reports decides.
    void OnAppFocus(bool focused) override { paused = !focused; }
    void OnAppPause(bool isPaused) override { paused = isPaused; }

private:
    bool Advance(Animation& a, float deltaTime);

    PooledRunner<Animation> runner;
    bool paused = false;
};

}  // namespace Tavik::Core
