/*
 * Connects a character to whatever moves it and to its job manager. Creation looks up the mover
 * parts and adds the manager, start pushes the first speed to the agent, and each frame turns
 * measured velocity into an animation speed. Each part is held by a reference that is tested
 * before use, so a character lacking one skips that step. Job calls are passed straight on to the
 * manager.
 */
#include "world/characters/BaseAICharacter.h"

#include <algorithm>

#include "engine/loop/Time.h"
#include "engine/math/Color.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/scene/GameUtil.h"
#include "world/characters/CharacterAnimation.h"

ENGINE_REGISTER(Tavik::Core::BaseAICharacter, GameCharacter);

namespace Tavik::Core {

std::string BaseAICharacter::currentJobID() const {
    return jobManager ? jobManager->currentJobID() : std::string();
}

std::int32_t BaseAICharacter::currentJobPriority() const {
    return jobManager ? jobManager->currentJobPriority() : 0;
}

void BaseAICharacter::SetSpeedModifier(float modifier) {
    speedModifier = modifier;
    if (engine::NavMeshAgent* navigation = agent.Get()) navigation->speed = speed();
}

void BaseAICharacter::Fields(engine::FieldVisitor& v) {
    GameCharacter::Fields(v);
    v("debug", debug);
}

void BaseAICharacter::OnCreate() {
    BaseCharacter::OnCreate();
    agent = GetComponentInChildren<engine::NavMeshAgent>();
    controller = GetComponentInChildren<engine::CharacterMover>();
    CharacterJobManager* manager = sceneObject()->AddComponent<CharacterJobManager>();
    // The manager gets its owner before jobManager is set, so work assigned through this character
    // reaches a manager that knows whom it serves.
    manager->owner = this;
    jobManager = manager;
}

void BaseAICharacter::OnStart() {
    BaseCharacter::OnStart();
    SetSpeedModifier(1.0f);
}

void BaseAICharacter::Teleport(engine::Vector3 pos) {
    if (engine::NavMeshAgent* navigation = agent.Get()) navigation->Warp(pos);
    if (engine::CharacterMover* mover = controller.Get()) {
        // The mover is disabled only around the position change and is enabled again afterwards
        // whatever its state was before.
        mover->SetEnabled(false);
        transform()->SetPosition(pos);
        mover->SetEnabled(true);
    }
}

void BaseAICharacter::SetFrozen(bool frozen, std::optional<engine::Vector3> lookAtWorldPosition) {
    BaseCharacter::SetFrozen(frozen, lookAtWorldPosition);
}

void BaseAICharacter::OnFrame() {
    CharacterAnimation* anim = animation.Get();
    // A base speed of 0 or less has no meaningful ratio; such a character shows no movement.
    auto ratio = [this](float groundSpeed) { return baseSpeed > 0.0f ? groundSpeed / baseSpeed : 0.0f; };
    // Ground speed 2 at baseSpeed 4 gives 0.5. This block has to stay before the mover's, whose
    // value overwrites it.
    if (engine::NavMeshAgent* navigation = agent.Get()) {
        const float value = isFrozen() ? 0.0f : ratio(navigation->velocity().magnitude());
        if (anim) anim->SetMovementAnimationSpeed(value);
    }
    if (engine::CharacterMover* mover = controller.Get()) {
        const float v = isFrozen() ? 0.0f : ratio(mover->velocity().magnitude());
        // The share of the gap closed this frame: 0.1 at 0.02 s, and 1 from 0.2 s up. The clamp
        // keeps a long frame from overshooting the target. While frozen the target is 0, so the
        // smoothed value fades out instead of jumping.
        const float t = std::clamp(engine::Time::deltaTime() * 5.0f, 0.0f, 1.0f);
        smoothedVelocity += (v - smoothedVelocity) * t;
        if (anim) anim->SetMovementAnimationSpeed(smoothedVelocity);
    }
}

void BaseAICharacter::OnDrawDebug() {
    GameUtil::GizmoString(currentJobID(), transform()->position() + engine::Vector3::up(), 10,
                          engine::Color(0.0f, 1.0f, 0.0f, 1.0f));
}

bool BaseAICharacter::AssignJob(std::shared_ptr<BaseJob> job, std::int32_t priority, std::string id) {
    CharacterJobManager* manager = jobManager.Get();
    // Without a manager the answer is false and the job is dropped, not kept for later.
    return manager && manager->Assign(std::move(job), priority, std::move(id), true);
}

void BaseAICharacter::CancelActiveJob() {
    if (CharacterJobManager* manager = jobManager.Get()) manager->CancelActiveJob();
}

void BaseAICharacter::CancelAllJobs() {
    if (CharacterJobManager* manager = jobManager.Get()) manager->CancelAllJobs();
}

}  // namespace Tavik::Core
