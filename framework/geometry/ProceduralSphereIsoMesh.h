#pragma once
// ProceduralSphereIsoMesh: a unit sphere from an octahedron whose edges and faces are
// subdivided `resolution` times, every new vertex placed by spherical interpolation between
// two existing ones. Vertices are shared between faces; the data carries positions, indices
// and texture coordinates, but no normals (on a unit sphere the position is the normal).
//
// Every list is sized exactly in advance (FixedSizeList), so a build allocates once per list.
// The last build's lists stay in the builder's fields until the next build.

#include <stdexcept>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "framework/geometry/ProceduralMeshData.h"

namespace Tavik::Geometry {

class ProceduralSphereIsoMesh {
public:
    // An array of a capacity fixed at construction, filled front to back.
    template <class T>
    class FixedSizeList {
    public:
        FixedSizeList() = default;
        explicit FixedSizeList(int capacity) : items(static_cast<std::size_t>(capacity < 0 ? 0 : capacity)) {}
        void Add(const T& item) {
            // The sizes are worked out exactly; running past one is a fault in the builder.
            if (static_cast<std::size_t>(nextIndex) >= items.size())
                throw std::length_error("ProceduralSphereIsoMesh::FixedSizeList is full");
            items[static_cast<std::size_t>(nextIndex++)] = item;
        }
        void AddRange(const std::vector<T>& range) {
            for (const T& item : range) Add(item);
        }
        const T& operator[](int index) const { return items.at(static_cast<std::size_t>(index)); }

        std::vector<T> items;
        int nextIndex = 0;
    };

    // The vertex indices along one subdivided edge, from its first corner to its second.
    struct Edge {
        std::vector<int> vertexIndices;
    };

    // The octahedron: up, left, back, right, forward, down.
    static const engine::Vector3 baseVertices[6];
    // Its 12 edges as pairs of base-vertex indices.
    static const int vertexPairs[12][2];
    // Its 8 faces as triples of edge indices (side A, side B, bottom).
    static const int edgeTriplets[8][3];

    FixedSizeList<engine::Vector3> vertices;
    FixedSizeList<int> triangles;
    FixedSizeList<engine::Vector2> uvs;
    int numDivisions = 0;
    int numVertsPerFace = 0;

    virtual ~ProceduralSphereIsoMesh() = default;

    // 4k^2 + 8k + 6 vertices and 8 (k+1)^2 triangles, k = max(0, resolution).
    virtual ProceduralMeshData BuildMesh(int resolution);

    static engine::Vector2 PointToUV(engine::Vector3 p);
    static engine::Vector2 PointToCoordinate(engine::Vector3 p);
    static engine::Vector3 CoordinateToPoint(engine::Vector2 c);

private:
    void CreateFace(const Edge& sideA, const Edge& sideB, const Edge& bottom, bool reverse);
};

}  // namespace Tavik::Geometry
