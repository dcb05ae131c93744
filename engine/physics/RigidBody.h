#pragma once
// RigidBody: makes its object (and the colliders on it and its children) a simulated body.
//
// Sections: settings; motion; for the physics step.
//
// Settings are set through their setters, which mark the body for the next push into the
// simulation (every step and query pushes first); a push of an unmarked body reads none of
// them. Scene and prefab files set them by name through Fields, and a visit counts as a change.
// The calls below that depend on them push at once. A dynamic body writes its
// pose back to its transform after every step; moving the transform yourself teleports it. A
// kinematic body follows its transform, pushing what it meets, and ignores forces.

#include <cstdint>
#include <span>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PushChecks.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"

namespace engine {

enum class ForceMode {
    Force,           // mass-dependent, over the step
    Acceleration,    // mass-independent, over the step
    Impulse,         // mass-dependent, at once
    VelocityChange,  // mass-independent, at once
};
std::span<const EnumEntry> EnumNamesOf(ForceMode);

enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };
std::span<const EnumEntry> EnumNamesOf(RigidbodyInterpolation);

// Bits of RigidBody::constraints.
enum RigidbodyConstraints : int {
    kConstraintsNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezePosition = 14,
    kFreezeRotation = 112,
    kFreezeAll = 126,
};

class RigidBody : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    // ---- Settings ----
    float mass() const { return mass_; }
    void SetMass(float value);
    // Linear: velocity *= max(0, 1 - drag * dt) each step.
    float drag() const { return drag_; }
    void SetDrag(float value);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float value);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool value);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool value);
    // Kept for code that sets it; the headless engine has no rendering between steps.
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation value) { interpolation_ = value; }
    int constraints() const { return constraints_; }  // RigidbodyConstraints bits
    void SetConstraints(int value);

    void Fields(FieldVisitor& v) override;

    // ---- Motion ----
    Vector3 velocity();
    void SetVelocity(Vector3 value);
    Vector3 angularVelocity();  // radians per second
    void SetAngularVelocity(Vector3 value);
    Vector3 position();
    Quaternion rotation();
    Vector3 worldCenterOfMass();

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // A kinematic body moves there during the next step (pushing what is in the way); a
    // dynamic one is placed there at once.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    bool IsSleeping();
    void WakeUp();
    void Sleep();

    // ---- For the physics step ----
    // On an active object and not being destroyed.
    bool IsLive() const;
    void SyncToWorld();
    void SyncFromWorld();
    PhysicsBody* record() const { return record_; }
    // Whether, since the transform's world version was `seen`, only this body's own
    // write-backs changed its transform (no parent moved, nothing else set it).
    bool MovedOnlyBySteps(uint64_t seen) const;

private:
    void PushPose(bool teleport);
    void PushSettings(int layer);

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    int constraints_ = kConstraintsNone;
    // A setting changed since the last push (set by the setters and by every field visit).
    bool settingsChanged_ = true;

    PhysicsBody* record_ = nullptr;
    // The pose last written to or read from the transform: a different one means the game
    // moved the object itself.
    Vector3 knownPosition_;
    Quaternion knownRotation_;
    bool poseKnown_ = false;
    // The transform's world version when the pose above was taken: while it holds, the
    // transform has not moved and nothing needs reading.
    uint64_t knownVersion_ = 0;
    physics_push::PoseWatch poseWatch_;
    // The object's liveness and layer, as last read (they change only with its state watch).
    physics_push::ObjectView objectView_;
    // The body was asleep at the last write-back, which therefore wrote its final pose.
    bool settled_ = false;
    // The transform's own version before and after the last write-back.
    uint64_t versionBeforeWrite_ = 0;
    uint64_t writtenVersion_ = 0;
    bool live_ = false;  // as last pushed
    int pushedLayer_ = 0;  // the object's layer, as last pushed into the record
    bool inWorld_ = false;
};

}  // namespace engine
