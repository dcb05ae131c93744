#pragma once
// ObjectStackRenderer: draws a pile of one mesh (an amount shown as a stack of unit models)
// without scene objects, by instanced drawing from a matrix array built once: on enable, when
// the stack size changes, and every frame only with `alwaysUpdate` (for a pile that moves).
// Moving the object otherwise leaves the pile drawn where it was.
//
// Late in each frame it draws the first min(count, capacity) slots, one instanced draw per
// material slot, split into batches the engine can take in one call.

#include <memory>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/scene/Component.h"
#include "framework/drawing/ObjectStackingUtil.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

class ObjectStackRenderer : public engine::Component {
public:
    int count = 1;
    ObjectStackingUtil::StackMode stackMode = ObjectStackingUtil::StackMode::UPWARDS_SIDEWAYS_BACKWARDS;
    ObjectStackingUtil::StackSize stackSize;
    engine::Vector3 stackPadding;
    engine::Vector3 objectSize;
    // Extra rotation of each item, Euler angles in degrees.
    engine::Vector3 objectRotation;
    engine::Vector3 objectScale = engine::Vector3::one();
    std::shared_ptr<engine::Mesh> objectMesh;
    // One per sub-mesh.
    std::vector<std::shared_ptr<engine::Material>> objectMaterials;
    bool alwaysUpdate = false;
    // One transform per slot of the pile.
    std::vector<engine::Matrix4x4> matrixCache;

    int maxItems() const;

    void RefreshMatrixCache();
    // Stores the size and rebuilds the cache.
    void SetStackSize(ObjectStackingUtil::StackSize size);
    // Stores only: the next frame draws the new count from the same cache.
    void SetCount(int newCount) { count = newCount; }

    void OnEnabled() override { RefreshMatrixCache(); }
    void OnLateFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};
