#include "framework/animation/GenericAnimation.h"

// Sections:
//   1. Registration and fields
//   2. Creation
//   3. Playing, posing and cancelling
//   4. Hit and end

#include <utility>

#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

// ---- 1. Registration and fields ---------------------------------------------------------

ENGINE_REGISTER(GenericAnimation, engine::Component);
// Clips call these by name from their events.
ENGINE_METHOD(GenericAnimation, OnAnimationHit);
ENGINE_METHOD(GenericAnimation, OnAnimationFinished);

void GenericAnimation::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("animator", animator);
    v("preset", preset);
}

// ---- 2. Creation ------------------------------------------------------------------------

void GenericAnimation::OnCreate() {
    if (!preset) {
        engine::Debug::LogError("GenericAnimation on \"" + sceneObject()->name +
                                "\" has no animation preset; its object is removed");
        engine::Destroy(sceneObject());
        return;
    }
    ownPreset_ = engine::Instantiate(*preset.Get());
    if (!ownPreset_) return;  // Instantiate has logged why; the shared preset stays in use
    // Props made for another rig (a copied component carries its source's) are not ours.
    for (AnimationData& data : ownPreset_->animations) {
        for (AnimationPreset::AnimationEquip& equip : data.equipItems) equip.item.Reset();
    }
    preset = ownPreset_.get();
}

// ---- 3. Playing, posing and cancelling --------------------------------------------------

void GenericAnimation::CancelCurrentAnimation() {
    if (currentAnimData_) {
        AnimationData* cancelled = std::exchange(currentAnimData_, nullptr);
        cancelled->OnCancel();
    }
    // The timed end stays due so that the clip's callbacks still run at its planned time, but
    // from now on it only runs those callbacks: whatever plays by then is not its clip.
    if (lastFinishedCall) endDueForCancelledClip_ = true;
    forcePlaying = false;
    if (animator) animator->speed = 1.0f;
}

void GenericAnimation::CancelAnimation() { CancelCurrentAnimation(); }

bool GenericAnimation::IsPlayingAnimation(std::string_view type) const {
    if (type.empty()) return forcePlaying;
    return currentAnimData_ && currentAnimData_->type == type;
}

void GenericAnimation::PlayAnimation(const std::string& type, float speed, bool overrideCurrentForce,
                                     Callback onAnimationComplete, Callback onHit) {
    if (!overrideCurrentForce && forcePlaying) return;
    AnimationData* data = preset ? preset->Find(type) : nullptr;
    if (!data) {
        engine::Debug::LogWarning("GenericAnimation on \"" + sceneObject()->name + "\": the preset has no clip \"" +
                                  type + "\"");
        return;
    }
    if (!(speed > 0.0f)) {
        // A clip at speed 0 (or below) would never reach its end, and its end time would not
        // be a number; it is refused like a clip the preset does not list.
        engine::Debug::LogWarning("GenericAnimation on \"" + sceneObject()->name + "\": clip \"" + type +
                                  "\" asked to play at a speed that is not above 0");
        return;
    }

    engine::Ref<GenericAnimation> self(this);
    // The clip in progress ends first, with its callbacks. Those callbacks may start a clip of
    // their own; that one is superseded in turn (its callbacks run too), within a bound, so a
    // completion that always restarts cannot hold this start off for ever.
    for (int round = 0; round < 4 && (currentAnimData_ || lastFinishedCall); ++round) {
        if (currentAnimData_) {
            OnAnimationFinished();
        } else {
            FinishCancelledClip();
        }
        if (!self) return;
    }

    onAnimationHit = std::move(onHit);
    onAnimationFinished = std::move(onAnimationComplete);
    currentAnimData_ = data;
    data->OnPlay();

    if (animator) {
        animator->speed = speed;
        animator->Play(data->sequenceName, -1, 0.0f);
    }

    DropTimedEnd();
    const std::uint64_t token = playToken_;
    lastFinishedCall = Tavik::Core::CInvoker::InvokeDelayedCancelable(
        [self, token] {
            if (GenericAnimation* owner = self.Get()) owner->OnTimedEnd(token);
        },
        data->clipLength / speed, 1);

    forcePlaying = true;
    onAnimationPlay(type, speed, overrideCurrentForce, onAnimationFinished, onAnimationHit);
}

void GenericAnimation::PlayAnimation(const std::string& type, Callback onAnimationComplete, Callback onHit) {
    PlayAnimation(type, 1.0f, true, std::move(onAnimationComplete), std::move(onHit));
}

void GenericAnimation::SetAnimationTime(const std::string& type, float time) {
    AnimationData* data = preset ? preset->Find(type) : nullptr;
    if (!data) {
        engine::Debug::LogWarning("GenericAnimation on \"" + sceneObject()->name + "\": the preset has no clip \"" +
                                  type + "\"");
        return;
    }
    // The clip it replaces is not ended (its callbacks stay due), but its props would
    // otherwise stay shown with nothing left to hide them.
    if (currentAnimData_ && currentAnimData_ != data) currentAnimData_->OnCancel();
    currentAnimData_ = data;
    data->OnPlay();
    if (animator) {
        animator->speed = 0.0f;
        animator->Play(data->sequenceName, -1, time);
    }
    onAnimationSetTime(type, time);
}

// ---- 4. Hit and end ---------------------------------------------------------------------

void GenericAnimation::OnAnimationHit() {
    engine::Ref<GenericAnimation> self(this);
    if (Callback hit = std::exchange(onAnimationHit, {})) hit();
    if (!self) return;
    RaiseOnce(onAnimationEventHit);
}

void GenericAnimation::OnAnimationFinished() {
    engine::Ref<GenericAnimation> self(this);
    DropTimedEnd();
    OnAnimationHit();
    if (!self) return;
    CancelAnimation();
    if (!self) return;
    if (Callback finished = std::exchange(onAnimationFinished, {})) finished();
    if (!self) return;
    RaiseOnce(onAnimationEventFinished);
}

void GenericAnimation::OnTimedEnd(std::uint64_t token) {
    // A token from an earlier start belongs to a clip that has ended already.
    if (token != playToken_ || !lastFinishedCall) return;
    lastFinishedCall.reset();
    if (endDueForCancelledClip_) {
        FinishCancelledClip();
    } else {
        OnAnimationFinished();
    }
}

void GenericAnimation::FinishCancelledClip() {
    engine::Ref<GenericAnimation> self(this);
    DropTimedEnd();
    OnAnimationHit();
    if (!self) return;
    if (Callback finished = std::exchange(onAnimationFinished, {})) finished();
    if (!self) return;
    RaiseOnce(onAnimationEventFinished);
}

void GenericAnimation::DropTimedEnd() {
    if (lastFinishedCall) {
        lastFinishedCall->Cancel();
        lastFinishedCall.reset();
    }
    endDueForCancelledClip_ = false;
    // A cancel that the scheduler has not taken over yet still fires; the new token makes that
    // late call a no-op.
    ++playToken_;
}

void GenericAnimation::RaiseOnce(engine::Event<>& hooks) {
    if (hooks.Count() == 0) return;
    engine::Event<> due = hooks;
    hooks.Clear();
    due.Invoke();
}
