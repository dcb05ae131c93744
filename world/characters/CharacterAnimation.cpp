/*
 * Layers one-shot clips over a movement state. The play calls set noReturnToMovement first and
 * then hand the clip to GenericAnimation; CancelAnimation later reads that flag to decide whether
 * the movement state comes back. OnCreate has to find the animator before the preset's clips are
 * initialized with it and before OnStart plays the movement state.
 */
#include "world/characters/CharacterAnimation.h"

#include <utility>

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(CharacterAnimation, GenericAnimation);

void CharacterAnimation::Fields(engine::FieldVisitor& v) {
    GenericAnimation::Fields(v);
    v("movementSequenceName", movementSequenceName);
    v("noReturnToMovement", noReturnToMovement);
}

void CharacterAnimation::OnCreate() {
    // Taken before the base creation, which can remove this component. The members below may be
    // read only once this handle has tested as alive, so it stands first in the condition.
    engine::Ref<CharacterAnimation> self(this);
    GenericAnimation::OnCreate();
    // Without a preset the generic creation removes the object; nothing is left to set up.
    if (!self || !preset || isDestroying()) return;
    animator = GetComponent<engine::Animator>();
    for (AnimationData& data : preset->animations) data.Initialize(animator.Get());
}

void CharacterAnimation::OnStart() {
    PlayMovementAnimation();
}

void CharacterAnimation::PlayMovementAnimation() {
    if (forcePlaying) return;
    if (currentAnimData()) CancelCurrentAnimation();
    if (animator) animator->Play(movementSequenceName);
}

void CharacterAnimation::CancelAnimation() {
    if (noReturnToMovement) return;
    // Cancelled first, because PlayMovementAnimation returns at once while forcePlaying is set.
    CancelCurrentAnimation();
    PlayMovementAnimation();
}

void CharacterAnimation::PlayAnimation(const std::string& type, float speed, bool overrideCurrentForce,
                                       Callback onAnimationComplete, Callback onAnimationHit) {
    // Reset before the clip starts, so a flag left by an earlier no-return clip cannot hold this
    // clip's pose when it ends.
    noReturnToMovement = false;
    GenericAnimation::PlayAnimation(type, speed, overrideCurrentForce, std::move(onAnimationComplete),
                                    std::move(onAnimationHit));
}

void CharacterAnimation::PlayAnimation(const std::string& type, Callback onAnimationComplete,
                                       Callback onAnimationHit) {
    noReturnToMovement = false;
    GenericAnimation::PlayAnimation(type, std::move(onAnimationComplete), std::move(onAnimationHit));
}

void CharacterAnimation::PlayAnimationWithNoReturnToMovement(const std::string& type, float speed,
                                                             bool overrideCurrentAnimation,
                                                             Callback onAnimationComplete,
                                                             Callback onAnimationHit) {
    noReturnToMovement = true;
    GenericAnimation::PlayAnimation(type, speed, overrideCurrentAnimation, std::move(onAnimationComplete),
                                    std::move(onAnimationHit));
}

void CharacterAnimation::AllowReturnToMovement() {
    // Cleared before the call, since CancelAnimation does nothing while the flag is set.
    noReturnToMovement = false;
    CancelAnimation();
}

void CharacterAnimation::SetMovementAnimationSpeed(float speed) {
    if (animator) animator->SetFloat("Speed", speed);
}

void CharacterAnimation::SetMovementAnimationVector(engine::Vector2 velocity) {
    if (!animator) return;
    animator->SetFloat("x", velocity.x);
    animator->SetFloat("y", velocity.y);
}
