/*
 * Animates scene objects by feeding a progress value from 0 to 1 into callbacks. The ready-made
 * tweens read the object's pose at the call, wrap it in a callback and hand it to Animate, which
 * queues a pooled record and applies progress 0 at once. The per-frame step then passes each
 * running record through Advance, which counts down the delay, raises the progress and calls
 * onFrame and, at 1, onComplete. When two running tweens write the same property of one object,
 * the one started later writes last and wins.
 */
#include "framework/runtime/SimpleAnimation.h"

// Sections:
//   1. Starting and cancelling
//   2. Ready-made tweens
//   3. The runner's step

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Guard.h"
#include "engine/core/Ref.h"
#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::SimpleAnimation, engine::Component);

namespace Tavik::Core {

using engine::Mathf;
using engine::Ref;

// ---- 1. Starting and cancelling ---------------------------------------------------------

void SimpleAnimation::OnCreate() { runner.Prepare(MAX_ANIMATIONS); }

// onFrame gets its first call before this returns, so a caller that stores the handle does not
// have it yet inside that call. A tween started by a callback during a step is first advanced in
// the step after it.
SimpleAnimation::AnimationHandle SimpleAnimation::Animate(float time, float delay, TimeStep timeStep,
                                                          std::function<void(float)> onFrame,
                                                          std::function<void()> onComplete, std::string tag) {
    SimpleAnimation* self = instance();
    // Take clears only the cancelled and leaving flags, so the other fields are set here; one left
    // out could keep its value from the record's previous use.
    Animation* a = self->runner.Take();
    a->timeStep = timeStep;
    a->time = time;
    a->delay = delay;
    a->onFrame = std::move(onFrame);
    a->onComplete = std::move(onComplete);
    a->tag = std::move(tag);
    a->isActive = true;
    a->dt = 0.0f;
    AnimationHandle handle(self, a);
    // The start state is applied in the call itself, before any delay; the record is queued
    // first so that a throwing callback cannot leak it from the pool.
    self->runner.Queue(a);
    if (a->onFrame) engine::Guard("SimpleAnimation onFrame", [&] { a->onFrame(0.0f); });
    return handle;
}

// LINEAR hands the raw progress to onFrame: a quarter of the way through `time` it gets 0.25,
// where SMOOTH gives about 0.156.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimateLinear(float time, float delay,
                                                                std::function<void(float)> onFrame,
                                                                std::function<void()> onComplete, std::string tag) {
    return Animate(time, delay, TimeStep::LINEAR, std::move(onFrame), std::move(onComplete), std::move(tag));
}

SimpleAnimation::AnimationHandle SimpleAnimation::AnimateLinear(float time, std::function<void(float)> onFrame,
                                                                std::function<void()> onComplete, std::string tag) {
    return Animate(time, 0.0f, TimeStep::LINEAR, std::move(onFrame), std::move(onComplete), std::move(tag));
}

// A cancelled tween is dropped when Advance next sees it past its delay; its object stays where
// the last onFrame put it.
void SimpleAnimation::CancelAnimations(const std::string& tag) { instance()->runner.CancelTag(tag); }

// ---- 2. Ready-made tweens ---------------------------------------------------------------

namespace {

// What every ready-made tween reads at the call: the moved object, weakly held, and its
// start pose. A null object gives a tween that only keeps time.
struct StartPose {
    // The pose is read once, at the call, so each frame blends from the same start and overwrites
    // whatever else changed the animated property meanwhile.
    explicit StartPose(engine::Transform* t) : moved(t) {
        if (t) {
            position = t->position();
            localPosition = t->localPosition();
            rotation = t->rotation();
            localRotation = t->localRotation();
            localScale = t->localScale();
        }
    }
    Ref<engine::Transform> moved;
    engine::Vector3 position;
    engine::Vector3 localPosition;
    engine::Quaternion rotation = engine::Quaternion::identity();
    engine::Quaternion localRotation = engine::Quaternion::identity();
    engine::Vector3 localScale = engine::Vector3::one();
};

// Clamping v keeps the result between the two ends: from 2 to 10 gives 4 at v = 0.25, and 10 for
// any v above 1.
engine::Vector3 Along(engine::Vector3 from, engine::Vector3 to, float v) {
    return from + (to - from) * Mathf::Clamp01(v);
}

// The arc rises by `height` at its middle, along the up direction (0, 1, 0).
engine::Vector3 Arc(engine::Vector3 from, engine::Vector3 to, float v, float height) {
    // From y = 0 to y = 2 with `height` 3, v = 0.5 gives 1 + 3 = 4. The sine is near 0 at v = 0
    // and v = 1, so the arc meets both end points up to rounding. It does not clamp v itself and
    // relies on Advance to keep it within 0 to 1.
    return Along(from, to, v) + engine::Vector3::up() * (std::sin(Mathf::PI * v) * height);
}

}  // namespace

// Start and goal are world positions fixed at the call, so the path does not follow a parent that
// moves meanwhile.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimatePosition(float time, Transform* t, Vector3 to,
                                                                  Callback onComplete, TimeStep timeStep,
                                                                  std::string tag) {
    StartPose s(t);
    return Animate(
        time, 0.0f, timeStep,
        [s, to](float v) {
            if (Transform* m = s.moved.Get()) m->SetPosition(Along(s.position, to, v));
        },
        std::move(onComplete), std::move(tag));
}

// `to` is relative to the parent, so the object goes along when the parent moves during the tween.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimateLocalPosition(float time, Transform* t, Vector3 to,
                                                                       Callback onComplete, TimeStep timeStep,
                                                                       std::string tag) {
    StartPose s(t);
    return Animate(
        time, 0.0f, timeStep,
        [s, to](float v) {
            if (Transform* m = s.moved.Get()) m->SetLocalPosition(Along(s.localPosition, to, v));
        },
        std::move(onComplete), std::move(tag));
}

// The goal is read again on each frame, so the object still arrives at a moving target. The start
// stays fixed: with a start of 0, a target that jumps from 10 to 20 at v = 0.5 takes the object
// from 5 to 10.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimatePosition(float time, Transform* t, Transform* to,
                                                                  Callback onComplete, TimeStep timeStep,
                                                                  std::string tag) {
    StartPose s(t);
    Ref<Transform> target = to;
    return Animate(
        time, 0.0f, timeStep,
        [s, target](float v) {
            Transform* m = s.moved.Get();
            Transform* goal = target.Get();
            // Once the target is gone the object keeps its last position, yet the tween runs to
            // its end and still calls onComplete.
            if (m && goal) m->SetPosition(Along(s.position, goal->position(), v));
        },
        std::move(onComplete), std::move(tag));
}

// Slerp sweeps the angle in proportion to v: a 90 degree turn stands at 45 degrees at v = 0.5.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimateRotation(float time, Transform* t, Quaternion to,
                                                                  Callback onComplete, TimeStep timeStep,
                                                                  std::string tag) {
    StartPose s(t);
    return Animate(
        time, 0.0f, timeStep,
        [s, to](float v) {
            if (Transform* m = s.moved.Get()) m->SetRotation(Quaternion::Slerp(s.rotation, to, Mathf::Clamp01(v)));
        },
        std::move(onComplete), std::move(tag));
}

SimpleAnimation::AnimationHandle SimpleAnimation::AnimateRotation(float time, Transform* t, Transform* to,
                                                                  Callback onComplete, TimeStep timeStep,
                                                                  std::string tag) {
    StartPose s(t);
    Ref<Transform> target = to;
    return Animate(
        time, 0.0f, timeStep,
        [s, target](float v) {
            Transform* m = s.moved.Get();
            Transform* goal = target.Get();
            if (m && goal) m->SetRotation(Quaternion::Slerp(s.rotation, goal->rotation(), Mathf::Clamp01(v)));
        },
        std::move(onComplete), std::move(tag));
}

SimpleAnimation::AnimationHandle SimpleAnimation::AnimatePositionRotation(float time, Transform* t, Vector3 toPos,
                                                                          Quaternion toRot, Callback onComplete,
                                                                          TimeStep timeStep, std::string tag) {
    StartPose s(t);
    return Animate(
        time, 0.0f, timeStep,
        [s, toPos, toRot](float v) {
            if (Transform* m = s.moved.Get())
                m->SetPositionAndRotation(Along(s.position, toPos, v),
                                          Quaternion::Slerp(s.rotation, toRot, Mathf::Clamp01(v)));
        },
        std::move(onComplete), std::move(tag));
}

// The target gives only the position. A caller that wants its rotation too must pass it as
// `toRot`, which is fixed at the call.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimatePositionRotation(float time, Transform* t,
                                                                          Transform* toPos, Quaternion toRot,
                                                                          Callback onComplete, TimeStep timeStep,
                                                                          std::string tag) {
    StartPose s(t);
    Ref<Transform> target = toPos;
    return Animate(
        time, 0.0f, timeStep,
        [s, target, toRot](float v) {
            Transform* m = s.moved.Get();
            Transform* goal = target.Get();
            if (m && goal)
                m->SetPositionAndRotation(Along(s.position, goal->position(), v),
                                          Quaternion::Slerp(s.rotation, toRot, Mathf::Clamp01(v)));
        },
        std::move(onComplete), std::move(tag));
}

// The lift is added to a local position, so under a tilted or scaled parent the arc tilts and
// scales with it.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimateLocalPositionHeightCurve(float time, Transform* t,
                                                                                  Vector3 to, float height,
                                                                                  Callback onComplete,
                                                                                  TimeStep timeStep, std::string tag) {
    StartPose s(t);
    return Animate(
        time, 0.0f, timeStep,
        [s, to, height](float v) {
            if (Transform* m = s.moved.Get()) m->SetLocalPosition(Arc(s.localPosition, to, v, height));
        },
        std::move(onComplete), std::move(tag));
}

// The lift is added along world up, whatever the slope from start to goal. SMOOTH maps 0.5 to 0.5,
// so the largest lift still comes at half the duration.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimatePositionHeightCurve(float time, Transform* t, Vector3 to,
                                                                             float height, Callback onComplete,
                                                                             TimeStep timeStep, std::string tag) {
    StartPose s(t);
    return Animate(
        time, 0.0f, timeStep,
        [s, to, height](float v) {
            if (Transform* m = s.moved.Get()) m->SetPosition(Arc(s.position, to, v, height));
        },
        std::move(onComplete), std::move(tag));
}

SimpleAnimation::AnimationHandle SimpleAnimation::AnimatePositionHeightCurve(float time, Transform* t,
                                                                             Transform* to, float height,
                                                                             Callback onComplete, TimeStep timeStep,
                                                                             std::string tag) {
    StartPose s(t);
    Ref<Transform> target = to;
    return Animate(
        time, 0.0f, timeStep,
        [s, target, height](float v) {
            Transform* m = s.moved.Get();
            Transform* goal = target.Get();
            if (m && goal) m->SetPosition(Arc(s.position, goal->position(), v, height));
        },
        std::move(onComplete), std::move(tag));
}

SimpleAnimation::AnimationHandle SimpleAnimation::AnimatePositionRotationHeightCurve(
    float time, Transform* t, Transform* toPos, Quaternion toRot, float height, Callback onComplete,
    TimeStep timeStep, std::string tag) {
    StartPose s(t);
    Ref<Transform> target = toPos;
    return Animate(
        time, 0.0f, timeStep,
        [s, target, toRot, height](float v) {
            Transform* m = s.moved.Get();
            Transform* goal = target.Get();
            if (m && goal)
                m->SetPositionAndRotation(Arc(s.position, goal->position(), v, height),
                                          Quaternion::Slerp(s.rotation, toRot, Mathf::Clamp01(v)));
        },
        std::move(onComplete), std::move(tag));
}

SimpleAnimation::AnimationHandle SimpleAnimation::AnimatePositionRotationHeightCurve(
    float time, Transform* t, Vector3 toPos, Quaternion toRot, float height, Callback onComplete, TimeStep timeStep,
    std::string tag) {
    StartPose s(t);
    return Animate(
        time, 0.0f, timeStep,
        [s, toPos, toRot, height](float v) {
            if (Transform* m = s.moved.Get())
                m->SetPositionAndRotation(Arc(s.position, toPos, v, height),
                                          Quaternion::Slerp(s.rotation, toRot, Mathf::Clamp01(v)));
        },
        std::move(onComplete), std::move(tag));
}

// `toPos` and `toRot` are both relative to the parent here; a world rotation would end up turned
// further by a rotated parent.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimateLocalPositionRotationHeightCurve(
    float time, Transform* t, Vector3 toPos, Quaternion toRot, float height, Callback onComplete, TimeStep timeStep,
    std::string tag) {
    StartPose s(t);
    return Animate(
        time, 0.0f, timeStep,
        [s, toPos, toRot, height](float v) {
            if (Transform* m = s.moved.Get())
                m->SetLocalPositionAndRotation(Arc(s.localPosition, toPos, v, height),
                                               Quaternion::Slerp(s.localRotation, toRot, Mathf::Clamp01(v)));
        },
        std::move(onComplete), std::move(tag));
}

// The start scale is not read: v itself becomes the scale on all three axes. Animate's first call
// with 0 therefore shrinks the object to nothing at once, whatever its size was.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimateLocalScaleTo1(float time, Transform* t, Callback onComplete,
                                                                       TimeStep timeStep, std::string tag) {
    Ref<Transform> moved = t;
    return Animate(
        time, 0.0f, timeStep,
        [moved](float v) {
            if (Transform* m = moved.Get()) m->SetLocalScale(Vector3(v, v, v));
        },
        std::move(onComplete), std::move(tag));
}

// Multiplying the start scale keeps the proportions: (2, 1, 1) becomes (1, 0.5, 0.5) at v = 0.5.
// Started while the object is still growing, it shrinks from the size reached so far.
SimpleAnimation::AnimationHandle SimpleAnimation::AnimateLocalScaleTo0(float time, Transform* t, Callback onComplete,
                                                                       TimeStep timeStep, std::string tag) {
    StartPose s(t);
    return Animate(
        time, 0.0f, timeStep,
        [moved = s.moved, start = s.localScale](float v) {
            if (Transform* m = moved.Get()) m->SetLocalScale(start * (1.0f - v));
        },
        std::move(onComplete), std::move(tag));
}

// ---- 3. The runner's step ---------------------------------------------------------------

void SimpleAnimation::OnFrame() {
    // Nothing moves while the application is away, not even the take-over of new tweens.
    if (paused) return;
    // Read once, so all tweens in this step advance by the same frame time.
    const float deltaTime = engine::Time::deltaTime();
    runner.Step([this, deltaTime](Animation& a) { return Advance(a, deltaTime); });
}

// Returning true lets the runner recycle the record after its walk; until then handles still reach
// it, even from inside onComplete.
bool SimpleAnimation::Advance(Animation& a, float deltaTime) {
    // With a delay of 0.03 and frames of 0.02 the delay goes to 0.01, then -0.01, and the third
    // step is the first to move the tween.
    if (a.delay > 0.0f) {
        // The frame in which the delay runs out does not advance the tween either, and any
        // overshoot is dropped; a cancelled tween waits out its delay before it leaves.
        a.delay -= deltaTime;
        return false;
    }
    // Tested before the progress is raised, so a cancelled tween gets neither another onFrame nor
    // onComplete.
    if (a.isCancelled) return true;
    if (a.time > 0.0f) {
        // A `time` of 2 and a frame of 0.5 add 0.25. The clamp makes an overlong last frame land
        // on exactly 1, which the equality test for the end relies on.
        a.dt = Mathf::Clamp01(a.dt + deltaTime / a.time);
    } else if (deltaTime > 0.0f) {
        // Without a duration there is no rate: the tween completes once time moves.
        a.dt = 1.0f;
    }
    if (a.onFrame) {
        const float t = std::max(a.dt, 0.0f);
        // SMOOTH eases in and out: 0.25 becomes 0.0625 * 2.5 = 0.156, and 1 stays exactly 1, so
        // both modes finish on the goal.
        const float value = a.timeStep == TimeStep::SMOOTH ? t * t * (3.0f - 2.0f * t) : a.dt;
        // A throwing callback is logged and its tween still runs to its end, so one faulty
        // caller never stalls the others.
        engine::Guard("SimpleAnimation onFrame", [&] { a.onFrame(value); });
    }
    // Only the progress counts here, so a tween cancelled by its own last onFrame still completes.
    if (a.dt == 1.0f) {
        // onFrame has already been called with 1, so a follow-up tween started here reads the
        // finished pose as its start.
        if (a.onComplete) engine::Guard("SimpleAnimation onComplete", [&] { a.onComplete(); });
        return true;
    }
    return false;
}

}  // namespace Tavik::Core
