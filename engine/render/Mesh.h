#pragma once
// Mesh: triangle geometry: per-vertex positions, normals, texture coordinates (channel 0) and
// colours, and index triples grouped in sub-meshes (one material each), with local bounds.
//
// Sections:
//   1. Vertex data
//   2. Triangles and sub-meshes
//   3. Bounds and normals
//
// Meshes are assets shared by std::shared_ptr (MeshFilter.sharedMesh); the copy constructor
// makes an independent mesh (a filter's own mesh on first use). Setting indices checks them:
// a count that is not a multiple of three, an index outside the vertices, or more vertices
// than 16-bit indices can address is an error (logged) that leaves the mesh unchanged, so
// whatever reads the triangles may index the vertices without further checks (the rasteriser
// still checks, since vertices may shrink after the indices were set).

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/types/Fields.h"

namespace engine {

enum class IndexFormat { UInt16, UInt32 };

std::span<const EnumEntry> EnumNamesOf(IndexFormat);

class Mesh : public Object {
public:
    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;

    // ---- 1. Vertex data ----
    const std::vector<Vector3>& vertices() const { return vertices_; }
    // Also recalculates the bounds.
    void SetVertices(std::vector<Vector3> vertices);
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    // Empty, or one per vertex (other lengths are refused with an error).
    const std::vector<Vector3>& normals() const { return normals_; }
    void SetNormals(std::vector<Vector3> normals);
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetUVs(std::vector<Vector2> uv);
    const std::vector<Color>& colors() const { return colors_; }
    void SetColors(std::vector<Color> colors);

    IndexFormat indexFormat = IndexFormat::UInt16;

    // ---- 2. Triangles and sub-meshes ----
    // Every sub-mesh's indices, in sub-mesh order.
    std::vector<int> triangles() const;
    // Replaces all geometry indices with one sub-mesh.
    void SetTriangles(std::vector<int> triangles);
    // One sub-mesh (0 <= subMesh < subMeshCount); recalculates the bounds unless told not to.
    void SetTriangles(std::vector<int> triangles, int subMesh, bool calculateBounds = true);
    // Empty (with an error) for a sub-mesh that does not exist.
    const std::vector<int>& GetTriangles(int subMesh) const;
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // New sub-meshes are empty; dropped ones lose their indices. Below 1 counts as 1.
    void SetSubMeshCount(int count);

    // Removes all vertex data and indices (one empty sub-mesh remains).
    void Clear();

    // ---- 3. Bounds and normals ----
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
    // The box of all vertices (zero at the origin for an empty mesh).
    void RecalculateBounds();
    // Each vertex's normal is the normalised sum of its triangles' face normals (weighted by
    // area); vertices shared by no triangle get the zero vector. A face's normal is the side
    // its vertices run clockwise when seen from (the front face).
    void RecalculateNormals();

private:
    bool CheckIndices(const std::vector<int>& triangles, const char* operation) const;

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<std::vector<int>> subMeshes_;
    Bounds bounds_;
};

}  // namespace engine
