#pragma once
// ProceduralCubeMesh: a box made of six subdivided planes (up, down, right, left, forward,
// back, in that order). Faces share no vertices, so each keeps its flat normal.

#include "engine/math/Vector3.h"
#include "framework/geometry/ProceduralPlaneMesh.h"

namespace Tavik::Geometry {

class ProceduralCubeMesh {
public:
    ProceduralMeshData BuildMesh(engine::Vector3 center, engine::Vector3 size, Vector2Int divisions) const;
};

}  // namespace Tavik::Geometry
