#pragma once
// ShapeMesh: scene content drawn from the engine's procedural meshes. A level file describes
// its floor, walls, food and vehicles as boxes, spheres and cylinders with a material name and
// colour; at creation the component gives its object the mesh (MeshFilter), the renderer with
// the shared material of that name (MaterialLibrary) and, when asked, the matching collider.
//
// Sections:
//   1. MaterialLibrary (one shared material per name)
//   2. ShapeMesh
//
// Materials are shared by name on purpose: a level recolours "Floor" or "World Boundary Inner"
// once and every renderer that shares it follows. Meshes are shared by shape and size.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

// ---- 1. MaterialLibrary -------------------------------------------------------------------

class MaterialLibrary {
public:
    // The shared material of this name; made with `color` as its "_Color" the first time.
    static std::shared_ptr<engine::Material> Shared(std::string_view name, engine::Color color);
    // The material of this name when one was made, else null.
    static std::shared_ptr<engine::Material> Find(std::string_view name);
    // Forgets every material and mesh (tests; a new scene).
    static void Clear();
};

// ---- 2. ShapeMesh -------------------------------------------------------------------------

class ShapeMesh : public engine::Component {
public:
    enum class Shape : std::int32_t { BOX = 0, SPHERE = 1, CYLINDER = 2 };
    enum class ColliderKind : std::int32_t { NONE = 0, SOLID = 1, TRIGGER = 2 };

    Shape shape = Shape::BOX;
    // Full extents in the object's own units (a sphere takes the largest side as diameter; a
    // cylinder stands along y, x and z its diameters).
    engine::Vector3 size = engine::Vector3::one();
    engine::Vector3 center;
    std::string material = "Default";
    engine::Color color = engine::Color::white();
    ColliderKind collider = ColliderKind::NONE;

    // Builds mesh, renderer and collider once; called at creation, and by code that needs the
    // shape before the object is first active.
    void Build();

    void OnCreate() override { Build(); }
    void Fields(engine::FieldVisitor& v) override;

    static std::shared_ptr<engine::Mesh> MeshFor(Shape shape, engine::Vector3 size, engine::Vector3 center);

private:
    bool built_ = false;
};

std::span<const engine::EnumEntry> EnumNamesOf(ShapeMesh::Shape);
std::span<const engine::EnumEntry> EnumNamesOf(ShapeMesh::ColliderKind);
