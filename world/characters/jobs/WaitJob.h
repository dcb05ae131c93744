#pragma once
// WaitJob: completes as soon as its test answers true; the test is asked once per frame while
// the job is active. Its completion, pause and cancellation raise the matching callbacks.

#include <functional>
#include <string>
#include <utility>

#include "world/characters/jobs/BaseJob.h"

class WaitJob : public BaseJob {
public:
    explicit WaitJob(std::function<bool()> testCompleteFunction, Callback onComplete = {}, Callback onPaused = {},
                     Callback onCancelled = {})
        : testCompleteFunction(std::move(testCompleteFunction)),
          onComplete(std::move(onComplete)),
          onPaused(std::move(onPaused)),
          onCancelled(std::move(onCancelled)) {}

    std::function<bool()> testCompleteFunction;
    Callback onComplete;
    Callback onPaused;
    Callback onCancelled;

    void OnBegin() override {}
    void Update() override {
        if (testCompleteFunction && testCompleteFunction()) state = JobState::COMPLETED;
    }
    void OnCompleted() override {
        if (onComplete) onComplete();
    }
    void OnPaused() override {
        if (onPaused) onPaused();
    }
    void OnCancelled() override {
        if (onCancelled) onCancelled();
    }
    std::string GetName() const override { return "Wait Job"; }
};
