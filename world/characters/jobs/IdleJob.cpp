/*
 * Zeroes the animator's "Speed" on begin and leaves completion to one delayed call, since Update
 * does nothing.
 */
#include "world/characters/jobs/IdleJob.h"

#include <sstream>

#include "engine/animation/Animator.h"
#include "world/characters/BaseAICharacter.h"
#include "world/characters/CharacterAnimation.h"

void IdleJob::OnBegin() {
    std::ostringstream seconds;
    seconds << idleTime;
    AddJobLog("Job Will Complete in " + seconds.str() + "seconds.");
    if (Tavik::Core::BaseAICharacter* character = owner.Get()) {
        if (CharacterAnimation* anim = character->animation.Get()) {
            if (engine::Animator* animator = anim->animator.Get()) animator->SetFloat("Speed", 0.0f);
        }
    }
    // The comparison is exact: only -1 means no timer, while 0 still schedules a call.
    if (idleTime != -1.0f) InvokeForThisBegin([this] { Complete(); }, idleTime);
}
