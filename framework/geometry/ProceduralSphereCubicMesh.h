#pragma once
// ProceduralSphereCubicMesh: a unit sphere made from a cube whose six subdivided faces are bent
// onto the sphere with an area-preserving mapping, so the cells stay close to equal in size.
// Faces share no vertices; normals point outwards.

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "framework/geometry/ProceduralMeshData.h"

namespace Tavik::Geometry {

class ProceduralSphereCubicMesh {
public:
    virtual ~ProceduralSphereCubicMesh() = default;

    // The six faces (up, down, left, right, forward, back) of `resolution` cells a side (a
    // resolution below 1 counts as 1). A derived builder may change the faces through CreateFace.
    virtual ProceduralMeshData BuildMesh(int resolution);
    // One face: (r+1)^2 vertices, 6 r^2 indices.
    virtual ProceduralMeshData CreateFace(engine::Vector3 normal, int resolution);

    static engine::Vector3 PointOnCubeToPointOnSphere(engine::Vector3 p);

    static engine::Vector2 PointToUV(engine::Vector3 p);
    static engine::Vector2 PointToCoordinate(engine::Vector3 p);
    static engine::Vector3 CoordinateToPoint(engine::Vector2 c);
};

}  // namespace Tavik::Geometry
