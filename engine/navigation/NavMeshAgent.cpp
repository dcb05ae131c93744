/*
 * Moves the transform frame by frame: SetDestination stores the target and raises hasPath_, and
 * OnFrame walks towards it until arrival lowers the flag. ResetPath clears flag and velocity
 * together for warping, disabling and leaving the mesh. destination_ keeps its old value
 * afterwards, so check hasPath_ before relying on it.
 */
#include "engine/navigation/NavMeshAgent.h"

#include "engine/loop/Time.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::NavMeshAgent, engine::Component);

namespace engine {

bool NavMeshAgent::isOnNavMesh() const {
    return isActiveAndEnabled() && !simulateOffMesh;
}

bool NavMeshAgent::SetDestination(Vector3 point) {
    if (!isOnNavMesh() || simulateNoPath) return false;
    destination_ = point;
    hasPath_ = true;
    return true;
}

void NavMeshAgent::ResetPath() {
    hasPath_ = false;
    velocity_ = Vector3::zero();
}

bool NavMeshAgent::Warp(Vector3 position) {
    // Tests only the switch, so a disabled agent can still be warped.
    if (simulateOffMesh) return false;
    ResetPath();
    transform()->SetPosition(position);
    return true;
}

void NavMeshAgent::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("radius", radius);
    v("speed", speed);
}

void NavMeshAgent::OnFrame() {
    if (!hasPath_) return;
    if (simulateOffMesh) {
        ResetPath();
        return;
    }
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) {
        // Paused time: the agent holds its place and reports no motion.
        velocity_ = Vector3::zero();
        return;
    }
    Transform* t = transform();
    const Vector3 from = t->position();
    const Vector3 toGo = destination_ - from;
    const float distance = toGo.magnitude();
    const float step = speed > 0.0f ? speed * dt : 0.0f;
    // Also catches a distance of zero, even at speed 0, so the division below has a nonzero
    // divisor.
    if (distance <= step) {
        t->SetPosition(destination_);
        velocity_ = Vector3::zero();
        hasPath_ = false;
        return;
    }
    const Vector3 motion = toGo * (step / distance);
    t->SetPosition(from + motion);
    velocity_ = motion / dt;
}

void NavMeshAgent::OnDisabled() {
    ResetPath();
}

}  // namespace engine
