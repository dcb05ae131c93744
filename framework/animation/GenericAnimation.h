#pragma once
// GenericAnimation: plays one-shot clips of an AnimationPreset by type id on an animation
// state machine, reports the clip's hit moment and its end through one-shot callbacks, and
// lets a running clip block starts that do not ask to override it.
//
// Sections:
//   1. Fields and events
//   2. Playing, posing and cancelling
//   3. Hit and end
//
// Every start's callbacks run exactly once. The hit callback runs at the clip's hit event
// (OnAnimationHit, called by name from an event inside the clip) or, when none came, just
// before the end; the completion callback runs at the end. The end comes from a timed call
// after clipLength / speed seconds of real time, from an early OnAnimationFinished, or from
// the next PlayAnimation, which finishes the clip in progress before it starts its own.
//
// Cancelling (CancelAnimation) stops a clip without running its completion callback; its
// callbacks still run at the clip's planned end. Each start takes a new play token, and the
// timed end only acts when its token is still the current one, so the planned end of a clip
// that was cancelled or superseded can never end a later clip early. A later start resolves
// a cancelled clip's pending callbacks before its own begin, so none is dropped.
//
// Main thread only. Callbacks may start, cancel or pose clips and may destroy this
// component's object.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/animation/Animator.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "framework/animation/AnimationPreset.h"
#include "framework/runtime/CInvoker.h"

class GenericAnimation : public engine::Component {
public:
    using Callback = std::function<void()>;
    using AnimationData = AnimationPreset::AnimationData;

    // ---- 1. Fields and events -------------------------------------------------------------

    engine::Ref<engine::Animator> animator;
    // The preset as assigned; at creation it is replaced by this component's own copy.
    engine::Ref<AnimationPreset> preset;

    // After each clip start: type, speed, override flag, completion and hit callbacks.
    engine::Event<const std::string&, float, bool, const Callback&, const Callback&> onAnimationPlay;
    // After each posing by SetAnimationTime: type and normalized time.
    engine::Event<const std::string&, float> onAnimationSetTime;
    // One-shot hooks for the next hit moment and the next clip end: each raise clears the list
    // first, so a hook added while they run waits for the following moment.
    engine::Event<> onAnimationEventHit;
    engine::Event<> onAnimationEventFinished;

    // A clip started by PlayAnimation is running; starts without override are ignored.
    bool forcePlaying = false;
    // The clip in progress (started or posed), an entry of this component's own preset.
    AnimationData* currentAnimData() const { return currentAnimData_; }
    // The pending timed end of the last clip started, until that clip ends.
    std::optional<Tavik::Core::CInvoker::CallHandle> lastFinishedCall;
    // The callbacks of the clip whose end is still to come.
    Callback onAnimationHit;
    Callback onAnimationFinished;

    void Fields(engine::FieldVisitor& v) override;

    // ---- 2. Playing, posing and cancelling ------------------------------------------------

    // Without a preset the component's object removes itself; otherwise the preset becomes a
    // private copy, so that props and changes stay with this component.
    void OnCreate() override;

    virtual void CancelCurrentAnimation();
    virtual void CancelAnimation();
    // With an empty type: whether a clip started by PlayAnimation runs; otherwise whether the
    // current clip has this type.
    virtual bool IsPlayingAnimation(std::string_view type = {}) const;

    // Ignored while a clip runs when `overrideCurrentForce` is false, and for a type the
    // preset does not list (a warning; the running clip goes on).
    virtual void PlayAnimation(const std::string& type, float speed = 1.0f, bool overrideCurrentForce = true,
                               Callback onAnimationComplete = {}, Callback onAnimationHit = {});
    virtual void PlayAnimation(const std::string& type, Callback onAnimationComplete, Callback onAnimationHit = {});

    // Poses the clip at normalized `time` (0 start, 1 end) with the machine stopped and its
    // props shown. It neither ends the clip in progress nor schedules an end.
    virtual void SetAnimationTime(const std::string& type, float time);

    // ---- 3. Hit and end -------------------------------------------------------------------

    // Runs and clears the hit callback, then the one-shot hit hooks. Clips call it by name at
    // their hit moment.
    virtual void OnAnimationHit();
    // Ends the clip now: drops its timed end, reports a hit that did not come, cancels the clip
    // and runs its completion callback, then the one-shot finish hooks.
    virtual void OnAnimationFinished();

    // The token of the last start; tests and tools use it to tell starts apart.
    std::uint64_t playToken() const { return playToken_; }

private:
    // The timed end of the start that took `token`.
    void OnTimedEnd(std::uint64_t token);
    // Runs the callbacks of a clip that was cancelled and whose end is still due, without
    // touching whatever plays now.
    void FinishCancelledClip();
    void DropTimedEnd();
    // Runs the one-shot hooks of `hooks`, emptying it first.
    static void RaiseOnce(engine::Event<>& hooks);

    std::unique_ptr<AnimationPreset> ownPreset_;
    AnimationData* currentAnimData_ = nullptr;
    std::uint64_t playToken_ = 0;
    // The clip whose end is still due was cancelled: its end runs only its callbacks.
    bool endDueForCancelledClip_ = false;
};
