#pragma once
// BaseMoveJob: what the two movement jobs share. Both walk the AI character's navigation
// agent towards a goal, raise their callbacks on completion, pause and cancellation, try a
// destination that cannot be set again a moment later, and repath once they have spent more
// than half a second of scaled time without getting on (what "getting on" means, and what a
// pause does, is each job's own).

#include <optional>
#include <utility>

#include "engine/math/Vector3.h"
#include "world/characters/jobs/BaseJob.h"

class BaseMoveJob : public BaseJob {
public:
    std::optional<engine::Vector3> desiredEndDirection;
    float radialThreshhold = 0.1f;
    Callback onComplete;
    Callback onPaused;
    Callback onCancelled;
    bool isMoving = false;
    // Scaled seconds spent without getting on since the path began.
    float idleTime = 0.0f;

    void OnCompleted() override;
    void OnCancelled() override;

protected:
    BaseMoveJob(std::optional<engine::Vector3> desiredEndDirection, float radialThreshhold, Callback onComplete,
                Callback onPaused, Callback onCancelled)
        : desiredEndDirection(desiredEndDirection),
          radialThreshhold(radialThreshhold),
          onComplete(std::move(onComplete)),
          onPaused(std::move(onPaused)),
          onCancelled(std::move(onCancelled)) {}

    // The path has begun: moving, and no time spent yet.
    void StartedMoving() {
        isMoving = true;
        idleTime = 0.0f;
    }
    // The destination could not be set: `problem` is logged when the owner debugs, and the
    // begin is tried again after `retrySeconds` of real time while the job stays current.
    void RetryBegin(const char* problem, float retrySeconds);
    // One frame without getting on: past half a second the job begins again (logging
    // `repathLog` when the owner debugs), aiming anew.
    void CountIdleFrame(const char* repathLog);
};
