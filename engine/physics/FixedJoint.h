#pragma once
// FixedJoint: holds its object's RigidBody in its present pose relative to `connectedBody`
// (or to the world, when there is none). The relative pose is taken when the joint first
// joins the two bodies, and again whenever either body changes.

#include <limits>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"

namespace engine {

class RigidBody;

class FixedJoint : public Component {
public:
    FixedJoint();
    ~FixedJoint() override;

    Ref<RigidBody> connectedBody;
    Vector3 anchor;           // in the object's frame
    Vector3 connectedAnchor;  // in the connected body's frame; worked out when auto-configured
    bool autoConfigureConnectedAnchor = true;
    // Kept for code that sets it; the solver needs no preprocessing switch.
    bool enablePreprocessing = true;

    void Fields(FieldVisitor& v) override;

    // For the physics step.
    void SyncToWorld();

private:
    PhysicsJoint* record_ = nullptr;
};

}  // namespace engine
