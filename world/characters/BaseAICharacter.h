#pragma once
// BaseAICharacter: a character moved by a navigation agent, by a character movement
// component, or by both. Games give it work through its job manager; its agent's speed comes
// from the character's `speed` when SetSpeedModifier is called (and only then), and its
// movement animation follows its velocity.
//
// Creation: the character's creation, then the first agent and the first movement component
// among its active children (its own object included), and a job manager added to its object.
// Start: the character's start, then SetSpeedModifier(1).
//
// Per frame, the movement animation speed is, with an agent, the agent's speed over the
// ground / baseSpeed, and, with a movement component, that component's speed / baseSpeed,
// smoothed (the component's value wins when both are there); 0 while frozen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CharacterMover.h"
#include "world/characters/GameCharacter.h"
#include "world/characters/jobs/CharacterJobManager.h"

namespace Tavik::Core {

class BaseAICharacter : public GameCharacter {
public:
    // Its movement jobs log their path problems.
    bool debug = false;
    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<engine::CharacterMover> controller;
    engine::Ref<CharacterJobManager> jobManager;
    float smoothedVelocity = 0.0f;

    std::string currentJobID() const;
    std::int32_t currentJobPriority() const;

    // speedModifier = modifier, then the agent's speed = speed() as it is now. Later stat or
    // effect changes reach the agent only through the next call.
    void SetSpeedModifier(float modifier = 1.0f);

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    // The agent warps; the movement component's collision is off while the position changes.
    void Teleport(engine::Vector3 pos) override;
    void SetFrozen(bool frozen, std::optional<engine::Vector3> lookAtWorldPosition = std::nullopt) override;

    void OnFrame() override;
    // The current job's id above the character, in the editor's debug view.
    void OnDrawDebug() override;
    // The job manager's Assign, refused while a job of the same or higher priority is current.
    virtual bool AssignJob(std::shared_ptr<BaseJob> job, std::int32_t priority = 0, std::string id = "");
    virtual void CancelActiveJob();
    virtual void CancelAllJobs();
};

}  // namespace Tavik::Core
