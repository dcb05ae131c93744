#include "world/characters/jobs/CharacterJobManager.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "world/characters/BaseAICharacter.h"

ENGINE_REGISTER(CharacterJobManager, engine::Component);

using JobState = BaseJob::JobState;

void CharacterJobManager::OnCreate() {
    if (!owner) owner = GetComponent<Tavik::Core::BaseAICharacter>();
}

bool CharacterJobManager::Assign(std::shared_ptr<BaseJob> job, std::int32_t priority, std::string id,
                                 bool returnFalseIfHasHigherOrSamePriorityJob) {
    if (!job) return false;
    job->owner = owner;
    job->id = std::move(id);
    job->priority = priority;
    if (currentJob) {
        if (currentJob->priority < priority) {
            currentJob->state = JobState::PAUSED;
            currentJob->EndDelayedCalls();
            currentJob->OnPaused();
        } else if (returnFalseIfHasHigherOrSamePriorityJob) {
            return false;
        }
    }
    jobs.push_back(job);
    SetActiveJob(std::move(job));
    return true;
}

void CharacterJobManager::SetActiveJob(std::shared_ptr<BaseJob> job) {
    currentJob = job;
    if (!job) return;
    job->state = JobState::ACTIVE;
    job->EndDelayedCalls();
    job->OnBegin();
}

void CharacterJobManager::LoadNextJob(bool callCompletedOnOldJob) {
    // Held here: the old job's completion runs after it has left the list.
    std::shared_ptr<BaseJob> old = currentJob;
    if (old) {
        old->EndDelayedCalls();
        if (auto it = std::find(jobs.begin(), jobs.end(), old); it != jobs.end()) jobs.erase(it);
    }
    if (jobs.empty()) {
        currentJob = nullptr;
    } else {
        // The first of the highest priority: later ones must be strictly higher to win.
        auto best = jobs.begin();
        for (auto it = jobs.begin(); it != jobs.end(); ++it)
            if ((*it)->priority > (*best)->priority) best = it;
        SetActiveJob(*best);
    }
    if (callCompletedOnOldJob && old) old->OnCompleted();
}

void CharacterJobManager::CancelActiveJob() {
    std::shared_ptr<BaseJob> job = currentJob;
    if (!job) return;
    job->state = JobState::CANCELLED;
    job->EndDelayedCalls();
    job->OnCancelled();
    // A cancellation callback that assigned more important work has switched jobs already:
    // then only the cancelled job leaves the list, and the new one stays current.
    if (currentJob == job) {
        LoadNextJob(false);
    } else if (auto it = std::find(jobs.begin(), jobs.end(), job); it != jobs.end()) {
        jobs.erase(it);
    }
}

void CharacterJobManager::CancelAllJobs() {
    // Walked on a copy, so callbacks may touch the list; it is emptied afterwards.
    const std::vector<std::shared_ptr<BaseJob>> listed = jobs;
    for (const std::shared_ptr<BaseJob>& job : listed) {
        job->state = JobState::CANCELLED;
        job->EndDelayedCalls();
        job->OnCancelled();
    }
    jobs.clear();
    currentJob = nullptr;
}

void CharacterJobManager::OnFrame() {
    if (!owner || !currentJob) return;
    if (std::shared_ptr<BaseJob> job = currentJob; job->state == JobState::ACTIVE) job->Update();
    if (currentJob && currentJob->state == JobState::COMPLETED) {
        LoadNextJob(true);
        if (onCurrentJobComplete) onCurrentJobComplete();
    }
}
