/*
 * Guards a job's delayed calls with a serial number, so that outdated ones do nothing when they
 * fire.
 */
#include "world/characters/jobs/BaseJob.h"

#include "framework/runtime/CInvoker.h"
#include "world/characters/BaseAICharacter.h"
#include "world/characters/jobs/CharacterJobManager.h"

std::string BaseJob::fullLog() const {
    std::string text;
    for (const std::string& line : Log) {
        text += line;
        text += '\n';
    }
    return text;
}

bool BaseJob::IsCurrentAndActive() const {
    const Tavik::Core::BaseAICharacter* character = owner.Get();
    if (!character || state != JobState::ACTIVE) return false;
    const CharacterJobManager* manager = character->jobManager.Get();
    return manager && manager->currentJob.get() == this;
}

void BaseJob::InvokeForThisBegin(Callback action, float delaySeconds) {
    // If this call takes serial 5 and a newer call or EndDelayedCalls moves the counter to 6, this
    // one later sees the mismatch and returns.
    const std::uint64_t serial = ++callSerial_;
    std::weak_ptr<BaseJob> weakSelf = weak_from_this();
    Tavik::Core::CInvoker::InvokeDelayed(
        [weakSelf, serial, action = std::move(action)] {
            // The lock keeps the job alive while its action runs.
            std::shared_ptr<BaseJob> job = weakSelf.lock();
            if (!job || job->callSerial_ != serial || !job->IsCurrentAndActive()) return;
            action();
        },
        delaySeconds);
}
