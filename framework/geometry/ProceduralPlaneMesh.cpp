/*
 * Lays out a grid of vertices row by row from one corner of a rectangle, then joins each cell's
 * four corners into two triangles. The index arithmetic in the second pass relies on the vertex
 * order of the first.
 */
#include "framework/geometry/ProceduralPlaneMesh.h"

#include <vector>

using engine::Vector2;
using engine::Vector3;

namespace Tavik::Geometry {

ProceduralMeshData ProceduralPlaneMesh::BuildMesh(Vector3 center, Vector3 up, Vector3 xAxis, Vector2 size,
                                                  Vector2Int divisions) const {
    up = up.normalized();
    xAxis = xAxis.normalized();
    // The up and xAxis directions must be perpendicular for a true rectangle; if they are
    // parallel, the cross product is zero and the grid collapses onto a line.
    const Vector3 yAxis = Vector3::Cross(up, xAxis);
    // Fewer than one cell a side has no grid (the steps would divide by zero): one cell it is.
    const int X = divisions.x < 1 ? 1 : divisions.x;
    const int Y = divisions.y < 1 ? 1 : divisions.y;

    // The corner where both grid counters are 0. For size (4, 2) and divisions (2, 1) it lies 2
    // back along xAxis and 1 back along yAxis, and both steps are 2.
    const Vector3 origin = center - yAxis * (size.y / 2.0f) - xAxis * (size.x / 2.0f);
    const float stepX = size.x / static_cast<float>(X);
    const float stepY = size.y / static_cast<float>(Y);

    const std::size_t vertexCount = static_cast<std::size_t>(X + 1) * static_cast<std::size_t>(Y + 1);
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    vertices.reserve(vertexCount);
    normals.reserve(vertexCount);
    uv.reserve(vertexCount);
    for (int i = 0; i <= Y; ++i) {
        for (int j = 0; j <= X; ++j) {
            vertices.push_back(origin + xAxis * (stepX * static_cast<float>(j)) + yAxis * (stepY * static_cast<float>(i)));
            normals.push_back(up);
            uv.emplace_back(static_cast<float>(j) / static_cast<float>(X), static_cast<float>(i) / static_cast<float>(Y));
        }
    }

    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(6) * static_cast<std::size_t>(X) * static_cast<std::size_t>(Y));
    for (int i = 0; i < Y; ++i) {
        for (int j = 0; j < X; ++j) {
            const int a = i * (X + 1) + j;  // this corner
            const int b = a + 1;            // next column
            const int c = a + X + 1;        // next row
            const int d = c + 1;
            // For X = 2 the first cell gives 4, 0, 1 and 4, 3, 0. In this order the cross product
            // of each triangle's edges points along up; swapping two corners would turn the
            // triangle over.
            triangles.insert(triangles.end(), {d, a, b, d, c, a});
        }
    }
    return ProceduralMeshData(std::move(vertices), std::move(triangles), std::move(normals), std::move(uv));
}

}  // namespace Tavik::Geometry
