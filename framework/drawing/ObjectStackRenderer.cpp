/*
 * Draws a stack of identical objects by instancing, from a cache holding one matrix per stack
 * position. RefreshMatrixCache fills the cache from the transform and the stack settings, and
 * OnLateFrame draws the first `count` entries. Changing `count` needs no rebuild, but a change to
 * the transform or another placement setting shows only after a refresh.
 */
#include "framework/drawing/ObjectStackRenderer.h"

#include <algorithm>
#include <limits>
#include <span>

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/drawing/VisualiserData.h"

ENGINE_REGISTER(ObjectStackRenderer, engine::Component);

int ObjectStackRenderer::maxItems() const {
    // The capacity is compared as a 64-bit number and capped first, so the cast to int cannot
    // overflow.
    return static_cast<int>(std::min<std::int64_t>(stackSize.capacity(), std::numeric_limits<int>::max()));
}

void ObjectStackRenderer::RefreshMatrixCache() {
    const engine::Transform* t = transform();
    const int capacity = maxItems();
    matrixCache.assign(static_cast<std::size_t>(capacity), engine::Matrix4x4::identity());
    if (!t) return;
    // The object's own rotation is applied first and the stack's on top, so the items turn with
    // the stack.
    const engine::Quaternion rotation = t->rotation() * engine::Quaternion::Euler(objectRotation);
    for (int i = 0; i < capacity; ++i) {
        // Stack positions count from 1 and the cache from 0, so entry 0 holds position 1.
        const engine::Vector3 offset =
            ObjectStackingUtil::GetObjectPositon(i + 1, stackSize, objectSize, stackPadding, stackMode);
        // TransformPoint carries the transform's scale into the spacing, while the size of each
        // item comes from objectScale alone.
        matrixCache[static_cast<std::size_t>(i)] =
            engine::Matrix4x4::TRS(t->TransformPoint(offset), rotation, objectScale);
    }
}

void ObjectStackRenderer::SetStackSize(ObjectStackingUtil::StackSize size) {
    stackSize = size;
    RefreshMatrixCache();
}

void ObjectStackRenderer::OnLateFrame() {
    if (objectMaterials.empty()) return;
    if (alwaysUpdate) RefreshMatrixCache();
    // A negative count must be stopped here, because the cast below would turn it into a huge
    // number and draw the whole stack.
    if (count < 0 || !objectMesh) return;
    // A count of 12 with 8 cached positions draws 8.
    const std::size_t drawn = std::min(static_cast<std::size_t>(count), matrixCache.size());
    const std::span<const engine::Matrix4x4> matrices(matrixCache.data(), drawn);
    // Every material draws the full set of matrices again, so the cost grows with materials times
    // items.
    for (std::size_t s = 0; s < objectMaterials.size(); ++s)
        VisualiserData::DrawInstancedInBatches(objectMesh, static_cast<int>(s), objectMaterials[s], matrices);
}

void ObjectStackRenderer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("count", count);
    v("stackMode", stackMode);
    v("stackSize", stackSize);
    v("stackPadding", stackPadding);
    v("objectSize", objectSize);
    v("objectRotation", objectRotation);
    v("objectScale", objectScale);
    v("objectMesh", objectMesh);
    v("objectMaterials", objectMaterials);
    v("alwaysUpdate", alwaysUpdate);
}
