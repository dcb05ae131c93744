#pragma once
// CharacterJobManager: the jobs of one AI character, with priorities; it runs one of them at
// a time, the one of highest priority, and pauses it when a more important one arrives.
//
// Sections:
//   1. State
//   2. Assigning and switching
//   3. The per-frame step
//
// Switching rules:
// - Assign: a current job of lower priority is paused (PAUSED, OnPaused) and stays listed;
//   one of the same or higher priority refuses the new job, unless the caller asks not to be
//   refused, in which case the current job stays listed in its state and the new one simply
//   becomes current.
// - A job becomes current through SetActiveJob: ACTIVE, then OnBegin (a paused job that comes
//   back begins anew).
// - LoadNextJob takes the current job off the list and makes the listed job of highest
//   priority current (of equal priorities the one assigned first); only then does the old
//   job's OnCompleted run, so a completion that assigns a new job finds the manager switched.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "world/characters/jobs/BaseJob.h"

namespace Tavik::Core {
class BaseAICharacter;
}

class CharacterJobManager : public engine::Component {
public:
    // ---- 1. State -------------------------------------------------------------------------

    std::function<void()> onCurrentJobComplete;
    // The AI character on the same object, taken at creation.
    engine::Ref<Tavik::Core::BaseAICharacter> owner;
    std::shared_ptr<BaseJob> currentJob;
    // The assigned jobs, the current one included, in assignment order.
    std::vector<std::shared_ptr<BaseJob>> jobs;

    // "" and 0 when there is no current job.
    std::string currentJobID() const { return currentJob ? currentJob->id : std::string(); }
    std::int32_t currentJobPriority() const { return currentJob ? currentJob->priority : 0; }
    const std::shared_ptr<BaseJob>& CurrentJob() const { return currentJob; }

    // ---- 2. Assigning and switching -------------------------------------------------------

    bool Assign(std::shared_ptr<BaseJob> job, std::int32_t priority = 0, std::string id = "",
                bool returnFalseIfHasHigherOrSamePriorityJob = true);
    void LoadNextJob(bool callCompletedOnOldJob = true);
    void SetActiveJob(std::shared_ptr<BaseJob> job);
    void CancelActiveJob();
    void CancelAllJobs();

    // ---- 3. The per-frame step ------------------------------------------------------------

    void OnCreate() override;
    // The current ACTIVE job's Update; then, when the current job is COMPLETED, the switch to
    // the next one and onCurrentJobComplete.
    void OnFrame() override;
};
