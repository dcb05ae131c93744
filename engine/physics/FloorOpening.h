#pragma once
// FloorOpening: the hole in the floor. It is a vertical circle around its object's position,
// of radius `radius` times the larger of the object's world x and z scale. A dynamic body whose
// horizontal extent (half the diagonal of its world bounds in x and z) fits inside the circle
// and whose centre lies inside it does not collide with floor colliders (those on the "Floor"
// layer) while that holds, and falls; a larger body keeps resting on the floor.

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"

namespace engine {

class FloorOpening : public Component {
public:
    FloorOpening();
    ~FloorOpening() override;

    float radius = 0.5f;

    // The circle's radius in the world, scale included.
    float worldRadius() const;

    void Fields(FieldVisitor& v) override;

    // For the physics step.
    void SyncToWorld();

private:
    PhysicsOpening* record_ = nullptr;
};

}  // namespace engine
