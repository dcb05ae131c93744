#pragma once
// ObjectStackingUtil: where the n-th item of a pile of identical items goes. A pile is a grid
// of X items per row, Y layers and Z rows that grows outwards from a centre line, alternating
// to both sides (0, +1, -1, +2, -2, ... steps), and upwards. Columns step along the forward
// axis by the item depth, rows along the right axis by the item width, layers up by its
// height, each plus the padding.
//
// RenderStack draws a small pile item by item without scene objects; ObjectStackRenderer
// (beside this file) draws large ones from a cached matrix array.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/math/Vector3.h"
#include "engine/types/Fields.h"

namespace engine {
class Camera;
class Material;
class Mesh;
class Transform;
}  // namespace engine

class ObjectStackingUtil {
public:
    enum class StackMode { UPWARDS_SIDEWAYS_BACKWARDS = 0, SIDEWAYS_BACKWARDS_UPWARDS = 1 };

    // Items per row (x), layers (y) and rows (z).
    struct StackSize {
        int x = 1;
        int y = 1;
        int z = 1;
        // X * Y * Z, and 0 when any side is 0 or negative.
        std::int64_t capacity() const;
        void Fields(engine::FieldVisitor& v) {
            v("x", x);
            v("y", y);
            v("z", z);
        }
    };

    // The local offset of item `count` (1-based); zero when it does not fit.
    static engine::Vector3 GetObjectPositon(int count, StackSize stackSize, engine::Vector3 objectSize,
                                            engine::Vector3 sizePadding, StackMode stackMode);

    // Items 1 ... count, one draw per item and material slot, for `camera` only, placed by
    // `transform` (its world position of the offset, its rotation and its local scale).
    static void RenderStack(engine::Camera* camera, const engine::Transform* transform,
                            const std::shared_ptr<engine::Mesh>& mesh,
                            std::span<const std::shared_ptr<engine::Material>> materials, int count,
                            StackSize stackSize, engine::Vector3 objectSize, engine::Vector3 sizePadding,
                            StackMode stackMode);
};

std::span<const engine::EnumEntry> EnumNamesOf(ObjectStackingUtil::StackMode);
