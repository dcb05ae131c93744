/*
 * Fills a mesh description and a placement list on enable, then draws from those stored values
 * late in each frame. Changed fields or a moved object therefore show only after OnEnabled has run
 * again.
 */
#include "framework/drawing/VisualiserTest.h"

#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(VisualiserTest, engine::Component);

void VisualiserTest::OnEnabled() {
    meshData.mesh = objectMesh;
    meshData.materials = objectMaterials;
    // Cleared before the transform check, so enabling again neither doubles the list nor keeps old
    // placements when there is no transform.
    positionData.clear();
    const engine::Transform* t = transform();
    if (!t) return;
    VisualiserData::PositionData entry;
    entry.localMatrix =
        engine::Matrix4x4::TRS(objectPosition, engine::Quaternion::Euler(objectRotation), objectSize);
    entry.worldMatrix = engine::Matrix4x4::TRS(t->position(), t->rotation(), t->localScale());
    for (int i = 0; i < count; ++i) positionData.push_back(entry);
}

void VisualiserTest::OnLateFrame() { VisualiserData::Render(meshData, positionData); }

void VisualiserTest::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("objectPosition", objectPosition);
    v("objectSize", objectSize);
    v("objectRotation", objectRotation);
    v("objectMesh", objectMesh);
    v("objectMaterials", objectMaterials);
    v("count", count);
}
