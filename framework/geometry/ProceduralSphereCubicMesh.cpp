/*
 * Builds a sphere by laying a square grid on each side of a cube and bending every grid point onto
 * the unit sphere. BuildMesh calls the virtual CreateFace once per direction and merges the
 * results, while the coordinate helpers only forward to SphereCoordinates.
 */
#include "framework/geometry/ProceduralSphereCubicMesh.h"

#include <cmath>
#include <vector>

#include "framework/geometry/SphereCoordinates.h"

using engine::Vector2;
using engine::Vector3;

namespace Tavik::Geometry {

ProceduralMeshData ProceduralSphereCubicMesh::BuildMesh(int resolution) {
    const Vector3 directions[] = {Vector3::up(),   Vector3::down(),    Vector3::left(),
                                  Vector3::right(), Vector3::forward(), Vector3::back()};
    ProceduralMeshData sphere;
    for (Vector3 direction : directions) {
        ProceduralMeshData face = CreateFace(direction, resolution);
        // Indices are shifted by the vertices merged so far, so an overridden CreateFace may
        // return faces of differing vertex counts.
        sphere.AddMeshData(face);
    }
    return sphere;
}

ProceduralMeshData ProceduralSphereCubicMesh::CreateFace(Vector3 normal, int resolution) {
    // Below one cell a side the face has no grid (the steps would divide by zero).
    const int r = resolution < 1 ? 1 : resolution;
    const int n = r + 1;
    const auto vertexCount = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<Vector3> vertices(vertexCount);
    std::vector<Vector3> normals(vertexCount);
    std::vector<Vector2> uv(vertexCount);
    std::vector<int> triangles(static_cast<std::size_t>(6) * static_cast<std::size_t>(r) * static_cast<std::size_t>(r));

    // Rotating the components of an axis-aligned unit normal gives a perpendicular axis: up (0, 1,
    // 0) gives (1, 0, 0), and axisB becomes (0, 0, -1). A slanted normal would not, in general,
    // give a square face.
    const Vector3 axisA(normal.y, normal.z, normal.x);
    const Vector3 axisB = Vector3::Cross(normal, axisA);
    std::size_t next = 0;
    for (int y = 0; y <= r; ++y) {
        for (int x = 0; x <= r; ++x) {
            const int i = x + y * n;
            // Maps the grid counter to -1..1, the extent of a cube face: with r = 4, x = 1 gives
            // -0.5.
            const float fx = 2.0f * static_cast<float>(x) / static_cast<float>(r) - 1.0f;
            const float fy = 2.0f * static_cast<float>(y) / static_cast<float>(r) - 1.0f;
            const Vector3 pointOnCube = normal + axisA * fx + axisB * fy;
            const Vector3 p = PointOnCubeToPointOnSphere(pointOnCube);
            const auto at = static_cast<std::size_t>(i);
            vertices[at] = p;
            normals[at] = p.normalized();
            uv[at] = PointToUV(p);
            // The last column and row start no cell. That leaves r * r cells of six indices, which
            // fill triangles exactly.
            if (x != r && y != r) {
                // With r = 2 the first cell is 0, 4, 3 and 0, 1, 4, an order that makes both
                // triangles face along the normal.
                const int cell[] = {i, i + r + 2, i + r + 1, i, i + 1, i + r + 2};
                for (int index : cell) triangles[next++] = index;
            }
        }
    }
    return ProceduralMeshData(std::move(vertices), std::move(triangles), std::move(normals), std::move(uv));
}

// Expects a point on the cube's surface, with at least one coordinate at 1 or -1; the result then
// has length 1. A face centre stays where it is, an edge midpoint (1, 1, 0) goes to about (0.707,
// 0.707, 0), and the corner (1, 1, 1) to about 0.577 on each axis.
Vector3 ProceduralSphereCubicMesh::PointOnCubeToPointOnSphere(Vector3 p) {
    const float x2 = p.x * p.x;
    const float y2 = p.y * p.y;
    const float z2 = p.z * p.z;
    return {p.x * std::sqrt(1.0f - (y2 + z2) / 2.0f + y2 * z2 / 3.0f),
            p.y * std::sqrt(1.0f - (z2 + x2) / 2.0f + z2 * x2 / 3.0f),
            p.z * std::sqrt(1.0f - (x2 + y2) / 2.0f + x2 * y2 / 3.0f)};
}

Vector2 ProceduralSphereCubicMesh::PointToUV(Vector3 p) { return SphereCoordinates::PointToUV(p); }
Vector2 ProceduralSphereCubicMesh::PointToCoordinate(Vector3 p) { return SphereCoordinates::PointToCoordinate(p); }
Vector3 ProceduralSphereCubicMesh::CoordinateToPoint(Vector2 c) { return SphereCoordinates::CoordinateToPoint(c); }

}  // namespace Tavik::Geometry
