#pragma once
// ProceduralPlaneMesh: a flat rectangle subdivided into a grid of cells, facing `up`, with its
// rows running along up x xAxis. Every vertex has the plane's normal and a texture coordinate
// running 0..1 across the grid.

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "framework/geometry/ProceduralMeshData.h"

namespace Tavik::Geometry {

// A grid's cell counts along its two sides.
struct Vector2Int {
    int x = 1;
    int y = 1;
};

class ProceduralPlaneMesh {
public:
    // (X+1)(Y+1) vertices and 6XY indices for divisions (X, Y); a count below 1 counts as 1.
    ProceduralMeshData BuildMesh(engine::Vector3 center, engine::Vector3 up, engine::Vector3 xAxis,
                                 engine::Vector2 size, Vector2Int divisions) const;
};

}  // namespace Tavik::Geometry
