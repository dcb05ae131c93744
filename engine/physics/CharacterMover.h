#pragma once
// CharacterMover: a capsule that game code moves with Move(delta). It stops short of solid
// colliders in its way (bodies included) and slides the rest of the move along them; nothing
// moves it but Move, and it has no gravity of its own. Triggers see it as a body. While it is
// disabled it takes no part in physics, so setting its transform then teleports it.

#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"

namespace engine {

class CharacterMover : public Collider {
public:
    CharacterMover();
    ~CharacterMover() override;

    Vector3 center() const { return center_; }
    void SetCenter(Vector3 value) { Change(center_, value); }
    float radius() const { return radius_; }
    void SetRadius(float value) { Change(radius_, value); }
    float height() const { return height_; }
    void SetHeight(float value) { Change(height_, value); }

    // Moves by `motion` (world units), sliding along what it meets. Does nothing while the
    // mover is disabled or its object inactive.
    void Move(Vector3 motion);
    // The last move divided by the frame's time.
    Vector3 velocity() const { return velocity_; }

    void Fields(FieldVisitor& v) override;

    void SyncToWorld() override;

protected:
    PhysicsShapeDesc BuildShape(Vector3 scale) const override;
    Vector3 shapeCenter() const override { return center_; }
    PhysicsBody* ownBody() const override { return body_; }

private:
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    PhysicsBody* body_ = nullptr;
    Vector3 velocity_;
    Vector3 knownPosition_;
    bool poseKnown_ = false;
};

}  // namespace engine
