#pragma once
// NavMeshAgent: moves its scene object towards a destination on the walkable ground. This
// build has no walkable mesh to search: every point counts as reachable and the agent goes
// in a straight line at `speed` world units per second of scaled time, stopping on the point.
//
// Tests reach the two failures a real mesh can give through switches: `simulateNoPath` makes
// every SetDestination fail, `simulateOffMesh` takes the agent off the mesh (isOnNavMesh
// false, so SetDestination fails too and any path is dropped).
//
// A disabled agent (or one on an inactive object) does not move and refuses destinations;
// disabling it drops its path.

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class NavMeshAgent : public Component {
public:
    // Size of the agent, for callers that stop short of a target.
    float radius = 0.5f;
    // World units per second.
    float speed = 3.5f;
    // Test switches for the failures of a real mesh.
    bool simulateNoPath = false;
    bool simulateOffMesh = false;

    // Starts a path to `point` and answers whether one exists. A refused destination leaves
    // the path there was, as a failed path search would.
    bool SetDestination(Vector3 point);
    // Drops the path; the agent stands still.
    void ResetPath();
    // Puts the agent at `position` at once, without a path. False (and nothing moves) while
    // the agent is off the mesh.
    bool Warp(Vector3 position);

    bool hasPath() const { return hasPath_; }
    Vector3 destination() const { return destination_; }
    // World units per second of the last frame's move; zero while standing.
    Vector3 velocity() const { return velocity_; }
    bool isOnNavMesh() const;

    void Fields(FieldVisitor& v) override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    Vector3 destination_;
    Vector3 velocity_;
    bool hasPath_ = false;
};

}  // namespace engine
