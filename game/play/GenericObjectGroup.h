#pragma once
// GenericObjectGroup: the copies of one round (or of one editor layout) in the order of the
// level's object list. The hole deactivates a copy when it swallows it, so a copy's own
// active flag tells whether it is still on the board and the count never changes in a round.
// The end sequence moves, shows and throws the swallowed copies with the bulk operations.
//
// Copies are held by weak handles: a copy destroyed with the board reads as none and every
// operation skips it.
//
// Main thread only.

#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RigidBody.h"
#include "engine/types/Fields.h"

namespace engine {
class Transform;
}
class GenericObject;

// The field list of a group is defined where GenericObject is complete.
class GenericObjectGroup {
public:
    std::vector<engine::Ref<GenericObject>> spawnedObjects;

    GenericObjectGroup() = default;
    // A deactivated copy of each object, in order, under `parent` with its local pose kept.
    GenericObjectGroup(const std::vector<GenericObject*>& objects, engine::Transform* parent);

    // As scene data: the objects an editor layout recorded (a level's MANUAL source).
    void Fields(engine::FieldVisitor& v);

    int totalNumObjects() const { return static_cast<int>(spawnedObjects.size()); }
    // Copies whose own active flag is set.
    int numCollectedObjects() const;
    float numCollectedObjectsDt() const;
    std::vector<GenericObject*> visibleObjects() const;

    void SetVisible(bool visible);
    void SetVisible(int numPieces);
    void InvertVisibility();
    void DeleteObjects();
    void MoveObjects(engine::Transform* parent);
    void SetObjectsScale(float scale);
    void EnablePhysics(bool on);
    void MoveObjectsIntoArea(engine::Vector3 position, float radius);
    void AddForceToAllObjects(engine::Vector3 force, engine::ForceMode mode);
    std::vector<GenericObject*> BreakIntoPhysicsPieces();
    void BreakIntoPhysics(int startPiece, int endPiece, const engine::Vector3* atPosition = nullptr);
    void BreakIntoPhysicsDelayed(float delayBetweenPieces, std::function<void()> callback);
    void AnimateObjectsToLocation(engine::Vector3 target, float time, float delayBetweenObjects, float height,
                                  std::function<void(float)> progressCallback, std::function<void()> callback);
};
