#pragma once
// IdleJob: the character stands still (its "Speed" animation parameter at 0) for `idleTime`
// seconds of real time, or until it is cancelled or displaced when `idleTime` is -1. The timer
// belongs to the begin that started it: a paused job that comes back gets a new full wait.

#include <string>

#include "world/characters/jobs/BaseJob.h"

class IdleJob : public BaseJob {
public:
    explicit IdleJob(float idleTime = -1.0f) : idleTime(idleTime) {}

    float idleTime = -1.0f;

    void OnBegin() override;
    void Update() override {}
    void OnCompleted() override {}
    void OnPaused() override {}
    void OnCancelled() override {}
    std::string GetName() const override { return "Idle Job"; }
};
