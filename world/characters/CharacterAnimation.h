#pragma once
// CharacterAnimation: a character's animation component. One-shot clips of the preset play on
// top of a looping movement state, and the character falls back to that state whenever a clip
// ends or is cancelled, unless told not to. The movement state is driven by the float
// parameters "Speed", "x" and "y" of the animation state machine on the same object.
//
// A clip started with PlayAnimationWithNoReturnToMovement keeps its pose when it ends (its
// completion still runs), stays current and force-playing, and so blocks later starts that do
// not override it, until AllowReturnToMovement.

#include <string>

#include "engine/math/Vector2.h"
#include "framework/animation/GenericAnimation.h"

class CharacterAnimation : public GenericAnimation {
public:
    // The state played as the resting movement.
    std::string movementSequenceName = "Movement";
    // While set, a finished or cancelled clip leaves the pose where it is.
    bool noReturnToMovement = false;

    void Fields(engine::FieldVisitor& v) override;

    // The generic creation, then the state machine of this object becomes `animator` and the
    // preset's clips make their props on its rig.
    void OnCreate() override;
    void OnStart() override;

    // Nothing while a clip force-plays; otherwise ends the current clip entry (without its
    // completion) and plays the movement state.
    void PlayMovementAnimation();
    // Nothing while noReturnToMovement is set; otherwise cancels the clip and returns to
    // movement. The generic player calls it when a clip finishes.
    void CancelAnimation() override;
    void PlayAnimation(const std::string& type, float speed = 1.0f, bool overrideCurrentForce = true,
                       Callback onAnimationComplete = {}, Callback onAnimationHit = {}) override;
    void PlayAnimation(const std::string& type, Callback onAnimationComplete,
                       Callback onAnimationHit = {}) override;
    void PlayAnimationWithNoReturnToMovement(const std::string& type, float speed = 1.0f,
                                             bool overrideCurrentAnimation = true,
                                             Callback onAnimationComplete = {}, Callback onAnimationHit = {});
    // Clears noReturnToMovement and returns to movement at once.
    virtual void AllowReturnToMovement();

    void SetMovementAnimationSpeed(float speed);
    void SetMovementAnimationVector(engine::Vector2 velocity);
};
