#pragma once
// MoveToObjectJob: walks the AI character's navigation agent up to a scene object, following
// it while it moves, and completes within the agent's radius + `radialThreshhold` of it,
// turned towards it (or along `desiredEndDirection`).
//
// The destination is the target's position when the path began; while the target is farther
// than that reach, the job repaths once more than half a second of scaled time has gone by
// since the path began (at 60 frames a second every half second; with quarter-second frames
// only every third frame, 0.75 s), so a moving target is followed. A destination that cannot be set is tried again a second later (real time), for
// as long as the job stays current and active.

#include <optional>
#include <string>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "world/characters/jobs/BaseMoveJob.h"

namespace engine {
class Transform;
}

class MoveToObjectJob : public BaseMoveJob {
public:
    explicit MoveToObjectJob(engine::Transform* targetObject,
                             std::optional<engine::Vector3> desiredEndDirection = std::nullopt,
                             float radialThreshhold = 0.1f, Callback onComplete = {}, Callback onPaused = {},
                             Callback onCancelled = {});
    MoveToObjectJob(engine::Transform* targetObject, float radialThreshhold, Callback onComplete = {},
                    Callback onPaused = {}, Callback onCancelled = {});

    engine::Ref<engine::Transform> targetObject;

    void OnBegin() override;
    void Update() override;
    void OnPaused() override;
    std::string GetName() const override { return "Move To Object"; }
};
