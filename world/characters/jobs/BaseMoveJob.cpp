/*
 * Supplies the callbacks, delayed retry and idle-time repath that movement jobs share, restarting
 * through the derived OnBegin.
 */
#include "world/characters/jobs/BaseMoveJob.h"

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "world/characters/BaseAICharacter.h"

namespace {
constexpr float kRepathSeconds = 0.5f;

bool Debugging(const BaseJob& job) {
    const Tavik::Core::BaseAICharacter* character = job.owner.Get();
    return character && character->debug;
}
}  // namespace

void BaseMoveJob::OnCompleted() {
    if (onComplete) onComplete();
}

void BaseMoveJob::OnCancelled() {
    if (onCancelled) onCancelled();
}

void BaseMoveJob::RetryBegin(const char* problem, float retrySeconds) {
    if (Debugging(*this)) engine::Debug::Log(problem);
    InvokeForThisBegin([this] { OnBegin(); }, retrySeconds);
}

void BaseMoveJob::CountIdleFrame(const char* repathLog) {
    idleTime += engine::Time::deltaTime();
    if (idleTime <= kRepathSeconds) return;
    if (Debugging(*this)) engine::Debug::Log(repathLog);
    // Cleared before OnBegin, so if the destination cannot be set, an Update that tests this flag
    // waits for the retry; on success StartedMoving sets it again.
    isMoving = false;
    OnBegin();
}
