/*
 * Stores and edits a polyline's points and reports their box and fields to the engine. Indexed
 * access is checked against the current point count, so SetPositionCount has to make room before
 * SetPosition can fill it.
 */
#include "engine/render/LineRenderer.h"

#include <string>

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::LineRenderer, engine::Renderer);

namespace engine {

// Shrinking drops points from the end: going from 4 to 2 keeps the first two.
void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<std::size_t>(count < 0 ? 0 : count)); }

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= positionCount()) {
        Debug::LogError("LineRenderer.SetPosition: index " + std::to_string(index) + " is outside the " +
                        std::to_string(positionCount()) + " points");
        return;
    }
    positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) {
        Debug::LogError("LineRenderer.GetPosition: index " + std::to_string(index) + " is outside the " +
                        std::to_string(positionCount()) + " points");
        return {};
    }
    return positions_[static_cast<std::size_t>(index)];
}

Bounds LineRenderer::localBounds() const {
    if (positions_.empty()) return Bounds();
    Bounds b;
    bool first = true;
    for (Vector3 p : positions_) {
        // World-space points are brought into the object's space, so the box changes when the
        // object moves. With the object at z = 5, unrotated and unscaled, points at z = 0 and 1
        // give a box from -5 to -4.
        Vector3 local = useWorldSpace ? transform()->InverseTransformPoint(p) : p;
        if (first) {
            // The first point seeds a box of zero size, so the result encloses the points alone
            // and not the default box.
            b = Bounds(local, Vector3::zero());
            first = false;
        } else {
            b.Encapsulate(local);
        }
    }
    return b;
}

void LineRenderer::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("positions", positions_);
    v("startWidth", startWidth);
    v("endWidth", endWidth);
    v("widthMultiplier", widthMultiplier);
    v("startColor", startColor);
    v("endColor", endColor);
    v("useWorldSpace", useWorldSpace);
    v("loop", loop);
}

}  // namespace engine
