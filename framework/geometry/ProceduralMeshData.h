#pragma once
// ProceduralMeshData: the arrays of a mesh being built in code (positions, normals, texture
// coordinates, index triples in one sub-mesh), which can be merged, displaced along the
// normals by a height texture, and turned into an engine mesh.
//
// Merging follows the builders' contract: AddMeshData shifts the indices of the array it is
// given in place, so merging the same source twice shifts it twice. The arrays it appends are
// copied first, which also makes merging data into itself safe.

#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Mesh;
class Texture2D;
}  // namespace engine

namespace Tavik::Geometry {

class ProceduralMeshData {
public:
    std::vector<engine::Vector3> vertices;
    // One per vertex, or empty.
    std::vector<engine::Vector3> normals;
    // Channel 0, one per vertex, or empty.
    std::vector<engine::Vector2> uv;
    std::vector<int> triangles;

    // Whether the displacement cache below holds a copy of the arrays.
    bool hasCachedCopy = false;
    std::vector<engine::Vector3> _vertices;
    std::vector<engine::Vector3> _normals;
    std::vector<engine::Vector2> _uv;
    std::vector<int> _triangles;

    ProceduralMeshData() = default;
    ProceduralMeshData(std::vector<engine::Vector3> vertices, std::vector<int> triangles);
    ProceduralMeshData(std::vector<engine::Vector3> vertices, std::vector<int> triangles,
                       std::vector<engine::Vector2> uv);
    ProceduralMeshData(std::vector<engine::Vector3> vertices, std::vector<int> triangles,
                       std::vector<engine::Vector3> normals, std::vector<engine::Vector2> uv);

    // Appends `other`, shifting other.triangles in place by this data's vertex count.
    void AddMeshData(ProceduralMeshData& other);
    void AddMeshData(const std::vector<engine::Vector3>& addVertices, std::vector<int>& addTriangles,
                     const std::vector<engine::Vector3>& addNormals, const std::vector<engine::Vector2>& addUv);

    // Moves every vertex along its normal by the texture's red channel (bilinear, at the
    // vertex's uv clamped to 0.1..0.9) times `height`. Permanent; vertices without a normal or
    // uv stay where they are.
    void ApplyDisplacementMap(const engine::Texture2D& texture, float height);

    // A new engine mesh of the arrays: submesh 0, normals and uv when present, and the
    // engine's own normals when asked for.
    std::shared_ptr<engine::Mesh> BuildMesh(bool recalculateNormals) const;

    // The same, displaced from the undisplaced vertices (uv clamped to 0.01..0.99) through the
    // cache, so calls with different heights never add up.
    std::shared_ptr<engine::Mesh> BuildDisplacedMesh(const engine::Texture2D& texture, float height,
                                                     bool recalculateNormals);

private:
    static std::shared_ptr<engine::Mesh> MakeMesh(const std::vector<engine::Vector3>& positions,
                                                  const std::vector<int>& indices,
                                                  const std::vector<engine::Vector3>& vertexNormals,
                                                  const std::vector<engine::Vector2>& texcoords,
                                                  bool recalculateNormals);
};

}  // namespace Tavik::Geometry
