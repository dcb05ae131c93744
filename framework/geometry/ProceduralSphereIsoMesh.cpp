/*
 * Builds a sphere from an octahedron: six corners, twelve edges and eight triangular faces, each
 * subdivided along arcs. BuildMesh sizes the member lists, adds the corners, then the points along
 * each edge, and only then calls CreateFace, which adds inner points and triangles. Faces refer to
 * the same edge points, so neighbours share vertices. The members hold the state of the current
 * build and are replaced by the next one.
 */
#include "framework/geometry/ProceduralSphereIsoMesh.h"

#include <algorithm>
#include <utility>

#include "framework/geometry/SphereCoordinates.h"

using engine::Vector2;
using engine::Vector3;

namespace Tavik::Geometry {

const Vector3 ProceduralSphereIsoMesh::baseVertices[6] = {
    Vector3::up(), Vector3::left(), Vector3::back(), Vector3::right(), Vector3::forward(), Vector3::down(),
};

const int ProceduralSphereIsoMesh::vertexPairs[12][2] = {
    {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 1}, {5, 2}, {5, 3}, {5, 4},
};

// Each entry is side A, side B and bottom, as indices into vertexPairs. Both sides must start at
// the same corner, and the bottom must run from the end of A to the end of B, because CreateFace
// joins them in that order.
const int ProceduralSphereIsoMesh::edgeTriplets[8][3] = {
    {0, 1, 4}, {1, 2, 5}, {2, 3, 6}, {3, 0, 7}, {8, 9, 4}, {9, 10, 5}, {10, 11, 6}, {11, 8, 7},
};

ProceduralMeshData ProceduralSphereIsoMesh::BuildMesh(int resolution) {
    // A negative resolution counts as 0, which gives the plain octahedron.
    const int k = std::max(0, resolution);
    numDivisions = k;
    numVertsPerFace = ((k + 3) * (k + 3) - (k + 3)) / 2;
    // Summing the faces counts every edge twice, so each edge is taken off once; that cancels the
    // corners entirely, and 6 adds them back. For k = 1: 8 * 6 - 3 * 12 + 6 = 18.
    const int numVerts = 8 * numVertsPerFace - (k + 2) * 12 + 6;

    vertices = FixedSizeList<Vector3>(numVerts);
    uvs = FixedSizeList<Vector2>(numVerts);
    triangles = FixedSizeList<int>((k + 1) * (k + 1) * 8 * 3);

    for (const Vector3& v : baseVertices) vertices.Add(v);

    // Each edge runs from its first corner to its second through k new vertices.
    Edge edges[12];
    for (int p = 0; p < 12; ++p) {
        const int a = vertexPairs[p][0];
        const int b = vertexPairs[p][1];
        std::vector<int>& indices = edges[p].vertexIndices;
        indices.resize(static_cast<std::size_t>(k + 2));
        indices[0] = a;
        for (int d = 0; d < k; ++d) {
            // Read before Add, while it is still the index the new vertex will get.
            indices[static_cast<std::size_t>(d + 1)] = vertices.nextIndex;
            vertices.Add(Vector3::Slerp(vertices[a], vertices[b], static_cast<float>(d + 1) / static_cast<float>(k + 1)));
        }
        indices[static_cast<std::size_t>(k + 1)] = b;
    }

    // The four faces around the down vertex are wound the other way, so every face shows
    // outwards.
    for (int f = 0; f < 8; ++f)
        CreateFace(edges[edgeTriplets[f][0]], edges[edgeTriplets[f][1]], edges[edgeTriplets[f][2]], f >= 4);

    // Has to follow the face loop, which adds the last of the vertices.
    for (int i = 0; i < numVerts; ++i) uvs.Add(PointToUV(vertices[i].normalized()));

    // No normals are passed on, so the caller has to ask for them when building the engine mesh.
    return ProceduralMeshData(vertices.items, triangles.items, uvs.items);
}

void ProceduralSphereIsoMesh::CreateFace(const Edge& sideA, const Edge& sideB, const Edge& bottom, bool reverse) {
    const int m = static_cast<int>(sideA.vertexIndices.size());
    auto at = [](const Edge& e, int i) { return e.vertexIndices[static_cast<std::size_t>(i)]; };

    // Row r of the face holds r + 1 vertices from side A to side B; the last row is the
    // bottom edge.
    FixedSizeList<int> map(numVertsPerFace);
    map.Add(at(sideA, 0));
    for (int i = 1; i <= m - 2; ++i) {
        map.Add(at(sideA, i));
        const Vector3 a = vertices[at(sideA, i)];
        const Vector3 b = vertices[at(sideB, i)];
        // Row i gets i - 1 inner points between its two edge points: row 3 places them at 1/3 and
        // 2/3 of the arc.
        for (int j = 0; j <= i - 2; ++j) {
            map.Add(vertices.nextIndex);
            vertices.Add(Vector3::Slerp(a, b, static_cast<float>(j + 1) / static_cast<float>(i)));
        }
        map.Add(at(sideB, i));
    }
    map.AddRange(bottom.vertexIndices);

    const int k = numDivisions;
    for (int r = 0; r <= k; ++r) {
        // Row r starts at r(r + 1) / 2 in the map. The strip below it has 2r + 1 triangles,
        // alternating in direction: for r = 1 the map positions are 1, 4, 3, then 2, 4, 1, then 2,
        // 5, 4.
        int top = r * (r + 1) / 2;
        int low = (r + 1) * (r + 2) / 2;
        for (int c = 0; c <= 2 * r; ++c) {
            int tri[3];
            if (c % 2 == 0) {
                tri[0] = map[top];
                tri[1] = map[low + 1];
                tri[2] = map[low];
                ++top;
                ++low;
            } else {
                tri[0] = map[top];
                tri[1] = map[low];
                tri[2] = map[top - 1];
            }
            if (reverse) std::swap(tri[1], tri[2]);
            for (int index : tri) triangles.Add(index);
        }
    }
}

Vector2 ProceduralSphereIsoMesh::PointToUV(Vector3 p) { return SphereCoordinates::PointToUV(p); }
Vector2 ProceduralSphereIsoMesh::PointToCoordinate(Vector3 p) { return SphereCoordinates::PointToCoordinate(p); }
Vector3 ProceduralSphereIsoMesh::CoordinateToPoint(Vector2 c) { return SphereCoordinates::CoordinateToPoint(c); }

}  // namespace Tavik::Geometry
