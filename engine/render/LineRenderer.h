#pragma once
// LineRenderer: a polyline through a list of points, with a width and a colour that run from
// the start to the end. It is a Renderer, so its material (colour) works as for meshes.
//
// Points are in world space by default (useWorldSpace), else in the object's own space.
// An index outside the points is an error (logged) and changes nothing.

#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
public:
    int positionCount() const { return static_cast<int>(positions_.size()); }
    // New points are at the origin; below 0 counts as 0.
    void SetPositionCount(int count);
    void SetPosition(int index, Vector3 position);
    // The origin (with an error) outside the points.
    Vector3 GetPosition(int index) const;
    void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }
    const std::vector<Vector3>& GetPositions() const { return positions_; }

    float startWidth = 1.0f;
    float endWidth = 1.0f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::white();
    Color endColor = Color::white();
    bool useWorldSpace = true;
    bool loop = false;

    // The box around the points in the object's own space.
    Bounds localBounds() const override;
    void Fields(FieldVisitor& v) override;

private:
    std::vector<Vector3> positions_{Vector3::zero(), Vector3::forward()};
};

}  // namespace engine
