/*
 * Walks the character to a target transform and completes once it is within reach. OnBegin aims
 * the agent at the target's current position, while Update only measures the distance, so a moving
 * target is followed through the repeated begins that CountIdleFrame triggers.
 */
#include "world/characters/jobs/MoveToObjectJob.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Transform.h"
#include "world/characters/BaseAICharacter.h"

namespace {
constexpr float kRetrySeconds = 1.0f;
}  // namespace

MoveToObjectJob::MoveToObjectJob(engine::Transform* targetObject, std::optional<engine::Vector3> desiredEndDirection,
                                 float radialThreshhold, Callback onComplete, Callback onPaused, Callback onCancelled)
    : BaseMoveJob(desiredEndDirection, radialThreshhold, std::move(onComplete), std::move(onPaused),
                  std::move(onCancelled)),
      targetObject(targetObject) {}

MoveToObjectJob::MoveToObjectJob(engine::Transform* targetObject, float radialThreshhold, Callback onComplete,
                                 Callback onPaused, Callback onCancelled)
    : MoveToObjectJob(targetObject, std::nullopt, radialThreshhold, std::move(onComplete), std::move(onPaused),
                      std::move(onCancelled)) {}

void MoveToObjectJob::OnBegin() {
    Tavik::Core::BaseAICharacter* character = owner.Get();
    if (!character || !character->sceneObject()) return;
    engine::NavMeshAgent* navigation = character->agent.Get();
    // Unlike a refused destination below, a missing or disabled agent schedules no retry.
    if (!navigation || !navigation->enabled()) return;
    engine::Transform* target = targetObject.Get();
    if (!target) {
        // A vanished target counts as completion, so the manager goes on to call OnCompleted and
        // with it onComplete.
        Complete();
        return;
    }
    if (!navigation->SetDestination(target->position())) {
        RetryBegin("MoveToObjectJob Can't path to target point", kRetrySeconds);
        return;
    }
    StartedMoving();
}

void MoveToObjectJob::Update() {
    if (!isMoving) return;
    engine::Transform* target = targetObject.Get();
    if (!target) {
        Complete();
        return;
    }
    Tavik::Core::BaseAICharacter* character = owner.Get();
    if (!character) return;
    engine::NavMeshAgent* navigation = character->agent.Get();
    const engine::Vector3 own = character->transform()->position();
    // An agent radius of 0.5 and a threshold of 0.1 give a reach of 0.6: a distance of 0.55
    // arrives, 0.7 does not.
    const float reach = (navigation ? navigation->radius : 0.0f) + radialThreshhold;
    if (engine::Vector3::Distance(own, target->position()) < reach) {
        if (navigation) navigation->ResetPath();
        // The direction is an offset from the character: standing at (2, 0, 3) with direction (0,
        // 0, 1), it looks at (2, 0, 4).
        character->LookAt(desiredEndDirection ? own + *desiredEndDirection : target->position());
        Complete();
        return;
    }
    // Runs on each frame out of reach, even while the agent advances, so the job aims anew
    // regularly and not only when stuck.
    CountIdleFrame("MoveToObjectJob repathed while moving");
}

void MoveToObjectJob::OnPaused() {
    if (Tavik::Core::BaseAICharacter* character = owner.Get()) {
        // Drops the path so the agent does not keep walking to this target under the next job; a
        // later OnBegin sets it again.
        if (engine::NavMeshAgent* navigation = character->agent.Get()) navigation->ResetPath();
    }
    if (onPaused) onPaused();
}
