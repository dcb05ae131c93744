/*
 * Drives the agent to a fixed point. OnBegin either sets the destination and records
 * lastCheckedPosition, or hands the failure to RetryBegin and leaves both untouched. Update waits
 * for isMoving, tests arrival first and counts an idle frame last. The methods reach the character
 * through owner and do nothing once it is gone.
 */
#include "world/characters/jobs/MoveToPointJob.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Transform.h"
#include "world/characters/BaseAICharacter.h"

namespace {
constexpr float kRetrySeconds = 0.1f;
// How far from the path's start the character must get before it stops repathing.
constexpr float kUnderWayDistance = 1.0f;
}  // namespace

MoveToPointJob::MoveToPointJob(engine::Vector3 targetPoint, std::optional<engine::Vector3> desiredEndDirection,
                               float radialThreshhold, Callback onComplete, Callback onPaused, Callback onCancelled)
    : BaseMoveJob(desiredEndDirection, radialThreshhold, std::move(onComplete), std::move(onPaused),
                  std::move(onCancelled)),
      targetPoint(targetPoint) {}

MoveToPointJob::MoveToPointJob(engine::Vector3 targetPoint, engine::Transform* desiredEndTarget,
                               float radialThreshhold, Callback onComplete, Callback onPaused, Callback onCancelled)
    : MoveToPointJob(targetPoint, std::nullopt, radialThreshhold, std::move(onComplete), std::move(onPaused),
                     std::move(onCancelled)) {
    // Assigned in the body because a delegating constructor cannot initialise members itself.
    this->desiredEndTarget = desiredEndTarget;
}

MoveToPointJob::MoveToPointJob(engine::Vector3 targetPoint, float radialThreshhold, Callback onComplete,
                               Callback onPaused, Callback onCancelled)
    : MoveToPointJob(targetPoint, std::nullopt, radialThreshhold, std::move(onComplete), std::move(onPaused),
                     std::move(onCancelled)) {}

void MoveToPointJob::OnBegin() {
    Tavik::Core::BaseAICharacter* character = owner.Get();
    if (!character) return;
    engine::NavMeshAgent* navigation = character->agent.Get();
    if (!navigation) return;
    engine::Transform* own = character->transform();
    const char* problem = nullptr;
    // Off the mesh, this attempt only drops the character to height 0, such as from (4, 2.5, 7) to
    // (4, 0, 7); setting the destination is left to the next attempt.
    if (!navigation->isOnNavMesh()) {
        const engine::Vector3 p = own->position();
        own->SetPosition({p.x, 0.0f, p.z});
        problem = "MoveToPointJob found agent was not on the navmesh?";
    } else if (!navigation->SetDestination(targetPoint)) {
        problem = "MoveToPointJob Can't path to target point";
    }
    if (problem) {
        RetryBegin(problem, kRetrySeconds);
        return;
    }
    StartedMoving();
    lastCheckedPosition = own->position();
}

void MoveToPointJob::Update() {
    if (!isMoving) return;
    Tavik::Core::BaseAICharacter* character = owner.Get();
    if (!character) return;
    const engine::Vector3 own = character->transform()->position();
    if (engine::Vector3::Distance(own, targetPoint) < radialThreshhold) {
        // The direction is an offset from where the character stands: at (2, 0, 3), direction (1,
        // 0, 0) looks at (3, 0, 3). When an end target is also present, its LookAt runs second and
        // decides the facing.
        if (desiredEndDirection) character->LookAt(own + *desiredEndDirection);
        if (engine::Transform* endTarget = desiredEndTarget.Get()) character->LookAt(endTarget->position());
        Complete();
        return;
    }
    // A straight-line distance from lastCheckedPosition, not the length walked, so a winding route
    // that stays within 1 unit still counts as idle.
    if (engine::Vector3::Distance(own, lastCheckedPosition) >= kUnderWayDistance) return;
    CountIdleFrame("MoveToPointJob repathed while moving");
}

void MoveToPointJob::OnPaused() {
    Tavik::Core::BaseAICharacter* character = owner.Get();
    engine::NavMeshAgent* navigation = character ? character->agent.Get() : nullptr;
    if (!navigation || !navigation->isOnNavMesh()) return;
    // Cleared before the callback runs, so a path set by the callback is not wiped.
    navigation->ResetPath();
    if (onPaused) onPaused();
}
