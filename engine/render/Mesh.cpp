/*
 * Holds triangle geometry and derives bounds and normals from it. The setters take vectors by
 * value, check them, and move them in only when the check passes; otherwise they log and keep the
 * old data. The checks compare against the current vertex count, so vertices go in first, followed
 * by normals, uv, colours and indices in any order. Bounds follow a change of vertices without
 * being asked, while normals are rebuilt only by a call to RecalculateNormals.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <string>

#include "engine/log/Debug.h"

namespace engine {

std::span<const EnumEntry> EnumNamesOf(IndexFormat) {
    // Static, because the returned span only points at the table. The numbers must stay equal to
    // the enumerators' values, which run from 0 in declaration order.
    static constexpr EnumEntry names[] = {{"UInt16", 0}, {"UInt32", 1}};
    return names;
}

// Starts with one empty sub-mesh. SetSubMeshCount and Clear keep at least one too, so sub-mesh 0
// exists at all times.
Mesh::Mesh() : subMeshes_(1) { name = "New Mesh"; }

// The Object base is built fresh rather than copied, so of its state only the name is carried over
// here.
Mesh::Mesh(const Mesh& other)
    : Object(),
      indexFormat(other.indexFormat),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      colors_(other.colors_),
      subMeshes_(other.subMeshes_),
      bounds_(other.bounds_) {
    name = other.name;
}

// ---- 1. Vertex data ---------------------------------------------------------------------

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    // 65536 vertices still fit, since their indices run from 0 to 65535; 65537 are refused.
    if (indexFormat == IndexFormat::UInt16 && vertices.size() > 65536) {
        Debug::LogError("Mesh.SetVertices: \"" + name + "\" has " + std::to_string(vertices.size()) +
                        " vertices, more than 16-bit indices can address; set indexFormat to UInt32 first");
        return;
    }
    // Normals, uv, colours and indices are left as they were, so a caller that changes the vertex
    // count has to set them again.
    vertices_ = std::move(vertices);
    RecalculateBounds();
}

namespace {

// Passes an empty list as well as a full one: that is how a caller removes an attribute from the
// mesh.
template <class T>
bool CheckPerVertex(const Mesh& mesh, const std::vector<T>& values, const char* operation) {
    if (values.empty() || values.size() == mesh.vertices().size()) return true;
    Debug::LogError(std::string(operation) + ": \"" + mesh.name + "\" got " + std::to_string(values.size()) +
                    " values for " + std::to_string(mesh.vertices().size()) + " vertices");
    return false;
}

}  // namespace

void Mesh::SetNormals(std::vector<Vector3> normals) {
    if (CheckPerVertex(*this, normals, "Mesh.SetNormals")) normals_ = std::move(normals);
}

void Mesh::SetUVs(std::vector<Vector2> uv) {
    if (CheckPerVertex(*this, uv, "Mesh.SetUVs")) uv_ = std::move(uv);
}

void Mesh::SetColors(std::vector<Color> colors) {
    if (CheckPerVertex(*this, colors, "Mesh.SetColors")) colors_ = std::move(colors);
}

// ---- 2. Triangles and sub-meshes --------------------------------------------------------

bool Mesh::CheckIndices(const std::vector<int>& triangles, const char* operation) const {
    if (triangles.size() % 3 != 0) {
        Debug::LogError(std::string(operation) + ": \"" + name + "\": the index count " +
                        std::to_string(triangles.size()) + " is not a multiple of 3");
        return false;
    }
    // With 4 vertices the indices 0 to 3 pass and 4 fails; the first bad one ends the check. An
    // empty list passes, so a sub-mesh can be emptied by setting it.
    for (int index : triangles) {
        if (index < 0 || index >= vertexCount()) {
            Debug::LogError(std::string(operation) + ": \"" + name + "\": index " + std::to_string(index) +
                            " is outside the " + std::to_string(vertexCount()) + " vertices");
            return false;
        }
    }
    return true;
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    // The result is a joined copy without the sub-mesh borders: {0,1,2} and {2,1,3} become
    // {0,1,2,2,1,3}.
    for (const auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::SetTriangles(std::vector<int> triangles) {
    if (!CheckIndices(triangles, "Mesh.SetTriangles")) return;
    subMeshes_.assign(1, std::move(triangles));
    RecalculateBounds();
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh, bool calculateBounds) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Debug::LogError("Mesh.SetTriangles: \"" + name + "\" has no sub-mesh " + std::to_string(subMesh));
        return;
    }
    if (!CheckIndices(triangles, "Mesh.SetTriangles")) return;
    subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(triangles);
    // The box depends on the vertices alone, so this changes it only where SetBounds had put
    // another one. A caller filling several sub-meshes can pass false and recalculate once at the
    // end.
    if (calculateBounds) RecalculateBounds();
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    // Static, because the function returns a reference that has to outlive the call.
    static const std::vector<int> none;
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Debug::LogError("Mesh.GetTriangles: \"" + name + "\" has no sub-mesh " + std::to_string(subMesh));
        return none;
    }
    return subMeshes_[static_cast<std::size_t>(subMesh)];
}

// Raising the count to 1 before the cast also keeps a negative value from turning into a huge
// size.
void Mesh::SetSubMeshCount(int count) { subMeshes_.resize(static_cast<std::size_t>(count < 1 ? 1 : count)); }

// The name and indexFormat survive, so a mesh set to UInt32 stays so when it is refilled.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    subMeshes_.assign(1, {});
    bounds_ = Bounds();
}

// ---- 3. Bounds and normals --------------------------------------------------------------

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starts at a real vertex rather than at zero, which would pull the origin into the box: x
    // values 5 and 7 give 5 to 7, not 0 to 7.
    Vector3 mn = vertices_[0], mx = vertices_[0];
    for (const Vector3& v : vertices_) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds_.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> sums(vertices_.size());
    for (const auto& s : subMeshes_) {
        // Written as i + 2 < size because size - 2 would wrap round for an empty sub-mesh.
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            std::size_t a = static_cast<std::size_t>(s[i]), b = static_cast<std::size_t>(s[i + 1]),
                        c = static_cast<std::size_t>(s[i + 2]);
            // The vertices may have shrunk since the indices were checked; triangles that point
            // past the end add nothing.
            if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
            // Unnormalised: its length is twice the area, so larger faces weigh more.
            Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // Right-angled faces with legs of 1 and of 2 give products of length 1 and 4, so at a
            // shared corner the second counts four times as much.
            sums[a] += face;
            sums[b] += face;
            sums[c] += face;
        }
    }
    // Not Vector3::normalized: its 0.00001 cut-off would zero the normals of a small but valid
    // model, whose face products are tiny.
    for (Vector3& n : sums) {
        float m = n.magnitude();
        // A zero sum (no faces, degenerate ones, or ones that cancel out) or an overflowed one
        // gives the zero vector instead of a division that yields NaN.
        n = (m > 0.0f && std::isfinite(m)) ? n / m : Vector3();
    }
    normals_ = std::move(sums);
}

}  // namespace engine
