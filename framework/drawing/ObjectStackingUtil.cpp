/*
 * Turns an item's number into its offset within a pile, and draws a pile by asking for that offset
 * item by item. Division and remainder split the number into column, row and layer, and the stack
 * mode decides which of the three fills first. Columns and rows then fan out around the centre
 * line, while layers count up from zero. No state is kept between calls.
 */
#include "framework/drawing/ObjectStackingUtil.h"

#include "engine/math/Matrix4x4.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Transform.h"

using engine::Vector3;

// The numbers repeat the enumerator values of StackMode and have to change together with them.
std::span<const engine::EnumEntry> EnumNamesOf(ObjectStackingUtil::StackMode) {
    static constexpr engine::EnumEntry names[] = {
        {"UPWARDS_SIDEWAYS_BACKWARDS", 0},
        {"SIDEWAYS_BACKWARDS_UPWARDS", 1},
    };
    return names;
}

std::int64_t ObjectStackingUtil::StackSize::capacity() const {
    // Two negative sides would multiply to a positive capacity; any side below 1 means the
    // pile holds nothing.
    if (x <= 0 || y <= 0 || z <= 0) return 0;
    // Widening the first factor makes the whole product 64-bit: 2000 a side gives 8,000,000,000,
    // which an int cannot hold.
    return static_cast<std::int64_t>(x) * y * z;
}

namespace {

// 0, +1, -1, +2, -2, ...: items alternate to both sides of the centre line.
float SideSteps(std::int64_t k) {
    const auto steps = static_cast<float>((k + 1) / 2);
    return k % 2 == 0 ? -steps : steps;
}

}  // namespace

Vector3 ObjectStackingUtil::GetObjectPositon(int count, StackSize stackSize, Vector3 objectSize, Vector3 sizePadding,
                                             StackMode stackMode) {
    if (count < 1 || stackSize.capacity() < count) return Vector3();
    const std::int64_t i = count - 1;
    const std::int64_t X = stackSize.x;
    const std::int64_t Y = stackSize.y;
    const std::int64_t Z = stackSize.z;
    std::int64_t column = 0;
    std::int64_t row = 0;
    std::int64_t layer = 0;
    if (stackMode == StackMode::SIDEWAYS_BACKWARDS_UPWARDS) {
        column = i % X;
        row = (i / X) % Z;
        layer = (i / X) / Z;
    } else {
        // Layers fill first, then columns, then rows. With sides (2, 3, 2), item 8 has i = 7:
        // layer 1, column 0, row 1, so it sits one layer up and one step to the right.
        layer = i % Y;
        column = (i / Y) % X;
        row = (i / Y) / X;
    }
    return Vector3::forward() * ((objectSize.z + sizePadding.z) * SideSteps(column)) +
           Vector3::right() * ((objectSize.x + sizePadding.x) * SideSteps(row)) +
           Vector3::up() * ((objectSize.y + sizePadding.y) * static_cast<float>(layer));
}

void ObjectStackingUtil::RenderStack(engine::Camera* camera, const engine::Transform* transform,
                                     const std::shared_ptr<engine::Mesh>& mesh,
                                     std::span<const std::shared_ptr<engine::Material>> materials, int count,
                                     StackSize stackSize, Vector3 objectSize, Vector3 sizePadding,
                                     StackMode stackMode) {
    if (!transform || !mesh) return;
    const engine::Quaternion rotation = transform->rotation();
    const Vector3 scale = transform->localScale();
    for (int n = 1; n <= count; ++n) {
        const Vector3 offset = GetObjectPositon(n, stackSize, objectSize, sizePadding, stackMode);
        const engine::Matrix4x4 matrix = engine::Matrix4x4::TRS(transform->TransformPoint(offset), rotation, scale);
        // The slot number doubles as the sub-mesh index, so materials must be in sub-mesh order.
        for (std::size_t s = 0; s < materials.size(); ++s)
            engine::Graphics::DrawMesh(mesh, matrix, materials[s], 0, camera, static_cast<int>(s));
    }
}
