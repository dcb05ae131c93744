/*
 * Turns a shape description into a mesh, a renderer and an optional collider. Build does this once
 * per component: it takes the mesh from MeshFor and the material from MaterialLibrary, then adds a
 * collider computed from the same size and center. Both lookups go through process-wide caches
 * that fill on demand and last until MaterialLibrary::Clear, so equal shapes and equal material
 * names share one object.
 */
#include "game/content/ShapeMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "framework/geometry/ProceduralCubeMesh.h"
#include "framework/geometry/ProceduralMeshData.h"
#include "framework/geometry/ProceduralSphereCubicMesh.h"
#include "framework/scene/SceneObjectExtensions.h"

ENGINE_REGISTER(ShapeMesh, engine::Component);

namespace {

// The transparent comparator std::less<> lets find take a string_view directly, without building a
// temporary string for each lookup.
std::map<std::string, std::shared_ptr<engine::Material>, std::less<>>& Materials() {
    static std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> materials;
    return materials;
}

using MeshKey = std::tuple<int, float, float, float, float, float, float>;
// Keys compare their floats exactly, so sizes 1.0 and 1.001 produce two separate meshes.
std::map<MeshKey, std::shared_ptr<engine::Mesh>>& Meshes() {
    static std::map<MeshKey, std::shared_ptr<engine::Mesh>> meshes;
    return meshes;
}

constexpr int kCylinderSegments = 12;

// A closed cylinder along y: side quads with outward normals, two caps.
Tavik::Geometry::ProceduralMeshData BuildCylinder(engine::Vector3 size, engine::Vector3 center) {
    Tavik::Geometry::ProceduralMeshData data;
    const float rx = size.x * 0.5f;
    const float rz = size.z * 0.5f;
    const float hy = size.y * 0.5f;
    // Runs one step past the last segment, giving 13 pairs and 26 vertices for 12 segments. The
    // last pair lies where the first does but has u = 1 instead of 0, so the texture does not run
    // backwards across the closing quad.
    for (int i = 0; i <= kCylinderSegments; ++i) {
        const float a = engine::Mathf::PI * 2.0f * static_cast<float>(i) / kCylinderSegments;
        const float c = std::cos(a);
        const float s = std::sin(a);
        data.vertices.push_back(center + engine::Vector3(rx * c, -hy, rz * s));
        data.vertices.push_back(center + engine::Vector3(rx * c, hy, rz * s));
        data.normals.push_back(engine::Vector3(c, 0, s));
        data.normals.push_back(engine::Vector3(c, 0, s));
        data.uv.push_back({static_cast<float>(i) / kCylinderSegments, 0});
        data.uv.push_back({static_cast<float>(i) / kCylinderSegments, 1});
    }
    for (int i = 0; i < kCylinderSegments; ++i) {
        const int b = i * 2;
        // Each pair is bottom then top, so b and b + 1 are one edge of the quad and b + 2 and b +
        // 3 the next. For i = 1 the triangles are 2, 3, 5 and 2, 5, 4.
        data.triangles.insert(data.triangles.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    // The caps get their own vertices because their normals point along y while those of the sides
    // point outward. After the 26 side vertices, the bottom centre is 26 with its rim at 27 to 38,
    // and the top centre is 39 with its rim at 40 to 51.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? -hy : hy;
        const engine::Vector3 n(0, cap == 0 ? -1.0f : 1.0f, 0);
        const int mid = static_cast<int>(data.vertices.size());
        data.vertices.push_back(center + engine::Vector3(0, y, 0));
        data.normals.push_back(n);
        data.uv.push_back({0.5f, 0.5f});
        for (int i = 0; i < kCylinderSegments; ++i) {
            const float a = engine::Mathf::PI * 2.0f * static_cast<float>(i) / kCylinderSegments;
            data.vertices.push_back(center + engine::Vector3(rx * std::cos(a), y, rz * std::sin(a)));
            data.normals.push_back(n);
            data.uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int i = 0; i < kCylinderSegments; ++i) {
            const int a = mid + 1 + i;
            // The modulo closes the fan: for i = 11 the next rim vertex is mid + 1 again, so a cap
            // needs no repeated seam vertex.
            const int b = mid + 1 + (i + 1) % kCylinderSegments;
            if (cap == 0) {
                data.triangles.insert(data.triangles.end(), {mid, a, b});
            } else {
                // The order is reversed from the bottom cap so that both caps face outward,
                // matching the winding of the sides.
                data.triangles.insert(data.triangles.end(), {mid, b, a});
            }
        }
    }
    return data;
}

}  // namespace

std::span<const engine::EnumEntry> EnumNamesOf(ShapeMesh::Shape) {
    static constexpr engine::EnumEntry names[] = {{"BOX", 0}, {"SPHERE", 1}, {"CYLINDER", 2}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(ShapeMesh::ColliderKind) {
    static constexpr engine::EnumEntry names[] = {{"NONE", 0}, {"SOLID", 1}, {"TRIGGER", 2}};
    return names;
}

// ---- 1. MaterialLibrary -------------------------------------------------------------------

std::shared_ptr<engine::Material> MaterialLibrary::Shared(std::string_view name, engine::Color color) {
    auto& materials = Materials();
    // The colour counts only when the name is new. Asking for "Floor" in red and later in blue
    // returns the red material both times.
    if (auto it = materials.find(name); it != materials.end()) return it->second;
    auto material = std::make_shared<engine::Material>();
    material->name = std::string(name);
    material->SetColor(color);
    materials.emplace(std::string(name), material);
    return material;
}

std::shared_ptr<engine::Material> MaterialLibrary::Find(std::string_view name) {
    auto& materials = Materials();
    auto it = materials.find(name);
    return it != materials.end() ? it->second : nullptr;
}

// Drops only the caches' own references. A holder of an old material keeps it alive, but the next
// Shared call with that name makes a new one, and recolouring that no longer reaches the old
// holder.
void MaterialLibrary::Clear() {
    Materials().clear();
    Meshes().clear();
}

// ---- 2. ShapeMesh -------------------------------------------------------------------------

std::shared_ptr<engine::Mesh> ShapeMesh::MeshFor(Shape shape, engine::Vector3 size, engine::Vector3 center) {
    const MeshKey key{static_cast<int>(shape), size.x, size.y, size.z, center.x, center.y, center.z};
    auto& meshes = Meshes();
    if (auto it = meshes.find(key); it != meshes.end()) return it->second;
    Tavik::Geometry::ProceduralMeshData data;
    switch (shape) {
        case Shape::BOX: data = Tavik::Geometry::ProceduralCubeMesh().BuildMesh(center, size, {1, 1}); break;
        case Shape::SPHERE: {
            data = Tavik::Geometry::ProceduralSphereCubicMesh().BuildMesh(3);
            // The largest side sets the diameter, so a size of (2, 1, 1) gives radius 1 and the
            // result stays round. Build repeats this formula for the sphere collider, and the two
            // must change together.
            const float radius = std::max({size.x, size.y, size.z}) * 0.5f;
            for (auto& p : data.vertices) p = center + p * radius;
            break;
        }
        case Shape::CYLINDER: data = BuildCylinder(size, center); break;
    }
    // The flag is true only when the builder supplied no normals; BuildCylinder fills its own, so
    // it is false for cylinders.
    auto mesh = data.BuildMesh(data.normals.empty());
    meshes.emplace(key, mesh);
    return mesh;
}

void ShapeMesh::Build() {
    // Without a scene object the call returns before built_ is set, so a later call can still
    // build. After a successful build, further calls do nothing, which keeps OnCreate from adding
    // a second collider when Build ran earlier. It also means later changes to the fields have no
    // effect here.
    if (built_ || !sceneObject()) return;
    built_ = true;
    engine::SceneObject* object = sceneObject();
    auto mesh = MeshFor(shape, size, center);
    SceneObjectExtensions::GetOrAddComponent<engine::MeshFilter>(object)->SetSharedMesh(mesh);
    SceneObjectExtensions::GetOrAddComponent<engine::MeshRenderer>(object)->SetSharedMaterial(MaterialLibrary::Shared(material, color));
    if (collider == ColliderKind::NONE) return;
    engine::Collider* made = nullptr;
    switch (shape) {
        case Shape::BOX: {
            auto* box = object->AddComponent<engine::BoxCollider>();
            box->SetSize(size);
            box->SetCenter(center);
            made = box;
            break;
        }
        case Shape::SPHERE: {
            auto* sphere = object->AddComponent<engine::SphereCollider>();
            sphere->SetRadius(std::max({size.x, size.y, size.z}) * 0.5f);
            sphere->SetCenter(center);
            made = sphere;
            break;
        }
        case Shape::CYLINDER: {
            // A cylinder collides as its bounding box: the footprint the floor opening measures
            // is the same, and a box is rebuilt by the physics step without copying points.
            auto* box = object->AddComponent<engine::BoxCollider>();
            box->SetSize(size);
            box->SetCenter(center);
            made = box;
            break;
        }
    }
    // Both SOLID and TRIGGER reach this point; only the trigger flag differs between them.
    if (made) made->SetIsTrigger(collider == ColliderKind::TRIGGER);
}

void ShapeMesh::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("shape", shape);
    v("size", size);
    v("center", center);
    v("material", material);
    v("color", color);
    v("collider", collider);
}
