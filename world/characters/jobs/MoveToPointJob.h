#pragma once
// MoveToPointJob: walks the AI character's navigation agent to a point and completes closer
// than `radialThreshhold` to it (the agent's radius is not counted), turned along
// `desiredEndDirection` and then towards `desiredEndTarget` when those are given.
//
// While the character has not yet got 1 unit away from where its path began, the job repaths
// every half second of scaled time; once it has, it no longer repaths. A destination that
// cannot be set, or an agent found off the mesh (the character is then put back on the
// ground, height 0), is tried again 0.1 s later (real time), for as long as the job stays
// current and active.
//
// Pausing clears the path and raises onPaused only while the agent is on the mesh.

#include <optional>
#include <string>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "world/characters/jobs/BaseMoveJob.h"

namespace engine {
class Transform;
}

class MoveToPointJob : public BaseMoveJob {
public:
    explicit MoveToPointJob(engine::Vector3 targetPoint, std::optional<engine::Vector3> desiredEndDirection = std::nullopt,
                            float radialThreshhold = 0.1f, Callback onComplete = {}, Callback onPaused = {},
                            Callback onCancelled = {});
    MoveToPointJob(engine::Vector3 targetPoint, engine::Transform* desiredEndTarget, float radialThreshhold = 0.1f,
                   Callback onComplete = {}, Callback onPaused = {}, Callback onCancelled = {});
    MoveToPointJob(engine::Vector3 targetPoint, float radialThreshhold, Callback onComplete = {},
                   Callback onPaused = {}, Callback onCancelled = {});

    engine::Vector3 targetPoint;
    engine::Ref<engine::Transform> desiredEndTarget;
    engine::Vector3 lastCheckedPosition;

    void OnBegin() override;
    void Update() override;
    void OnPaused() override;
    std::string GetName() const override { return "Move To Point "; }
};
