/*
 * Merges mesh arrays, displaces them by a height texture and hands them to an engine mesh. Both
 * build methods end in MakeMesh; the plain one passes the arrays as they are, the displaced one
 * passes a cached copy whose positions are recomputed on each call. Merging marks that cache as
 * out of date, so the next displaced build copies the arrays again.
 */
#include "framework/geometry/ProceduralMeshData.h"

#include <algorithm>
#include <utility>

#include "engine/math/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

using engine::Vector2;
using engine::Vector3;

namespace Tavik::Geometry {

namespace {

// The height sample at a vertex's texture coordinate, each coordinate held within
// [lo, 1 - lo] so the edge texels (often seams) never drive the displacement.
float SampleHeight(const engine::Texture2D& texture, Vector2 uv, float lo) {
    // With lo = 0.1, a coordinate of 0 samples at 0.1 and one of 0.97 samples at 0.9.
    float u = engine::Mathf::Clamp(uv.x, lo, 1.0f - lo);
    float v = engine::Mathf::Clamp(uv.y, lo, 1.0f - lo);
    return texture.GetPixelBilinear(u, v).r;
}

template <class T>
void Append(std::vector<T>& to, std::vector<T> from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

ProceduralMeshData::ProceduralMeshData(std::vector<Vector3> vertices_, std::vector<int> triangles_)
    : vertices(std::move(vertices_)), triangles(std::move(triangles_)) {}

// Leaves the normals empty, so both kinds of displacement move nothing until normals are filled
// in.
ProceduralMeshData::ProceduralMeshData(std::vector<Vector3> vertices_, std::vector<int> triangles_,
                                       std::vector<Vector2> uv_)
    : vertices(std::move(vertices_)), uv(std::move(uv_)), triangles(std::move(triangles_)) {}

ProceduralMeshData::ProceduralMeshData(std::vector<Vector3> vertices_, std::vector<int> triangles_,
                                       std::vector<Vector3> normals_, std::vector<Vector2> uv_)
    : vertices(std::move(vertices_)), normals(std::move(normals_)), uv(std::move(uv_)),
      triangles(std::move(triangles_)) {}

void ProceduralMeshData::AddMeshData(ProceduralMeshData& other) {
    AddMeshData(other.vertices, other.triangles, other.normals, other.uv);
}

void ProceduralMeshData::AddMeshData(const std::vector<Vector3>& addVertices, std::vector<int>& addTriangles,
                                     const std::vector<Vector3>& addNormals, const std::vector<Vector2>& addUv) {
    const int offset = static_cast<int>(vertices.size());
    // Incoming indices count from the source's own first vertex. The offset is taken before
    // anything is appended: onto 4 existing vertices, index 0 becomes 4.
    for (int& index : addTriangles) index += offset;
    // Copies taken before appending: the source may be this data itself.
    Append(vertices, std::vector<Vector3>(addVertices));
    Append(triangles, std::vector<int>(addTriangles));
    Append(normals, std::vector<Vector3>(addNormals));
    Append(uv, std::vector<Vector2>(addUv));
    // The cached normals, uv and triangles lack the new part; without this the next displaced mesh
    // would be built from the old, shorter arrays.
    hasCachedCopy = false;
}

void ProceduralMeshData::ApplyDisplacementMap(const engine::Texture2D& texture, float height) {
    // The shortest array sets the limit, so missing normals or uv leave vertices unmoved instead
    // of being read past their end. The cache flag can stay set, because BuildDisplacedMesh reads
    // these positions afresh.
    const std::size_t n = std::min({vertices.size(), normals.size(), uv.size()});
    for (std::size_t i = 0; i < n; ++i) vertices[i] += normals[i] * (SampleHeight(texture, uv[i], 0.1f) * height);
}

std::shared_ptr<engine::Mesh> ProceduralMeshData::MakeMesh(const std::vector<Vector3>& positions,
                                                           const std::vector<int>& indices,
                                                           const std::vector<Vector3>& vertexNormals,
                                                           const std::vector<Vector2>& texcoords,
                                                           bool recalculateNormals) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetVertices(positions);
    mesh->SetTriangles(indices);
    if (!vertexNormals.empty()) mesh->SetNormals(vertexNormals);
    if (!texcoords.empty()) mesh->SetUVs(texcoords);
    // Comes after SetNormals, so that the computed normals replace the stored ones and not the
    // other way round.
    if (recalculateNormals) mesh->RecalculateNormals();
    return mesh;
}

std::shared_ptr<engine::Mesh> ProceduralMeshData::BuildMesh(bool recalculateNormals) const {
    return MakeMesh(vertices, triangles, normals, uv, recalculateNormals);
}

std::shared_ptr<engine::Mesh> ProceduralMeshData::BuildDisplacedMesh(const engine::Texture2D& texture, float height,
                                                                     bool recalculateNormals) {
    // Copied only while the flag is clear. Code that edits normals, uv or triangles directly after
    // a displaced build must clear the flag, or the old copies stay in use.
    if (!hasCachedCopy) {
        _vertices = vertices;
        _normals = normals;
        _uv = uv;
        _triangles = triangles;
        hasCachedCopy = true;
    }
    const std::size_t n = std::min({vertices.size(), _vertices.size(), _normals.size(), _uv.size()});
    // Starts from vertices, not from the previous result: with a sample of 0.5, height 2 moves a
    // vertex by 1, and a following call with height 3 puts it at 1.5, not 2.5.
    for (std::size_t i = 0; i < n; ++i)
        _vertices[i] = vertices[i] + _normals[i] * (SampleHeight(texture, _uv[i], 0.01f) * height);
    return MakeMesh(_vertices, _triangles, _normals, _uv, recalculateNormals);
}

}  // namespace Tavik::Geometry
