#pragma once
// MoveToObjectJob: walks the AI character's navigation agent up to a scene object, following
// it while it moves, and completes within the agent's radius + `radialThreshhold` of it,
// turned towards it (or along `desiredEndDirection`).
//
// The destination is the target's position when the path began; while the target is farther
// than that reach, the job repaths every half second of scaled time, so a moving target is
// followed. A destination that cannot be set is tried again a second later (real time), for
// as long as the job stays current and active.

#include <optional>
#include <string>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "world/characters/jobs/BaseJob.h"

namespace engine {
class Transform;
}

class MoveToObjectJob : public BaseJob {
public:
    explicit MoveToObjectJob(engine::Transform* targetObject,
                             std::optional<engine::Vector3> desiredEndDirection = std::nullopt,
                             float radialThreshhold = 0.1f, Callback onComplete = {}, Callback onPaused = {},
                             Callback onCancelled = {});
    MoveToObjectJob(engine::Transform* targetObject, float radialThreshhold, Callback onComplete = {},
                    Callback onPaused = {}, Callback onCancelled = {});

    engine::Ref<engine::Transform> targetObject;
    std::optional<engine::Vector3> desiredEndDirection;
    float radialThreshhold = 0.1f;
    Callback onComplete;
    Callback onPaused;
    Callback onCancelled;
    bool isMoving = false;
    // Scaled seconds since the path began without arriving.
    float idleTime = 0.0f;

    void OnBegin() override;
    void Update() override;
    void OnCompleted() override;
    void OnPaused() override;
    void OnCancelled() override;
    std::string GetName() const override { return "Move To Object"; }
};
