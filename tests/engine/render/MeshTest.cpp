/*
 * Exercises mesh data and the renderers that place it in the world. The first tests drive a Mesh
 * directly, checking its derived bounds, its per-sub-mesh index lists and the normals computed
 * from them. The fixture tests then attach filters and renderers to scene objects and compare
 * world-space boxes and mesh sharing. Refused input shows in two ways: an error counted by a
 * LogCapture created just before the bad calls, and data that stays as it was.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Objects.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// The bounds fill the box from min to max although there is just one triangle, because both
// corners are vertices and the third point lies between them. Each component of min must not
// exceed that of max.
std::shared_ptr<Mesh> MakeBox(Vector3 min, Vector3 max) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({min, max, {min.x, max.y, min.z}});
    mesh->SetTriangles({0, 1, 2});
    return mesh;
}

TEST(MeshTest, BoundsFollowTheVerticesAndSubMeshesKeepTheirIndices) {
    Mesh mesh;
    EXPECT_EQ(mesh.bounds(), Bounds());
    // x runs from -1 to 3, y from -2 to 4 and z from 0 to 6, hence centre (1, 1, 3) and size (4,
    // 6, 6).
    mesh.SetVertices({{-1, 0, 2}, {3, 4, 2}, {1, -2, 6}, {0, 0, 0}});
    EXPECT_EQ(mesh.bounds().center, Vector3(1, 1, 3));
    EXPECT_EQ(mesh.bounds().size(), Vector3(4, 6, 6));

    mesh.SetSubMeshCount(2);
    mesh.SetTriangles({0, 1, 2}, 0);
    // Indices count from the start of the vertex array, not per sub-mesh, and triangles() joins
    // the sub-mesh lists in order.
    mesh.SetTriangles({1, 3, 2}, 1);
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(mesh.GetTriangles(1), (std::vector<int>{1, 3, 2}));

    // Copied before the Clear, so shared storage would show up as an emptied copy.
    Mesh copy(mesh);
    mesh.Clear();
    EXPECT_EQ(copy.subMeshCount(), 2);
    EXPECT_EQ(copy.vertexCount(), 4);
    EXPECT_EQ(mesh.vertexCount(), 0);
}

TEST(MeshTest, BadIndicesAndArrayLengthsAreRefused) {
    Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.SetTriangles({0, 1, 2});
    LogCapture log;
    // One broken rule per list: a length that is no multiple of three, an index past the last
    // vertex (2), and a negative index.
    const std::vector<std::vector<int>> bad = {{0, 1}, {0, 1, 3}, {0, -1, 2}};
    for (const auto& indices : bad) mesh.SetTriangles(indices);
    // Sub-mesh 4 does not exist, and the next call gives one normal for three vertices. With the
    // three lists above that makes five errors.
    mesh.SetTriangles({0, 1, 2}, 4);
    mesh.SetNormals({{0, 0, 1}});
    EXPECT_EQ(log.Count(LogType::Error), 5);
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(mesh.normals().empty());
    EXPECT_TRUE(mesh.GetTriangles(7).empty());
}

TEST(MeshTest, RecalculateNormalsPointsOutOfTheClockwiseSide) {
    // A quad in the z = 0 plane, clockwise when seen from -z: its normals face -z. Tiny sizes
    // must still give unit normals.
    for (float size : {1.0f, 0.001f}) {
        Mesh quad;
        quad.SetVertices({{-size, size, 0}, {size, size, 0}, {-size, -size, 0}, {size, -size, 0}, {9, 9, 9}});
        // For the first triangle the edges (-2s, 2s, 0) and (0, 2s, 0) have the cross product (0,
        // 0, -4s²). At s = 0.001 its length is 0.000004, which a normalise that treats short
        // vectors as zero would lose.
        quad.SetTriangles({3, 0, 1, 3, 2, 0});
        quad.RecalculateNormals();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(quad.normals()[static_cast<std::size_t>(i)], Vector3(0, 0, -1)) << size;
        EXPECT_EQ(quad.normals()[4], Vector3::zero());  // used by no triangle
    }
}

class RendererBoundsTest : public engine::testing::EngineFixture {};

TEST_F(RendererBoundsTest, WorldBoundsAreTheBoxAroundTheTransformedMeshBounds) {
    SceneObject* o = SceneObject::Create("Box");
    o->transform()->SetPosition({10, 0, 0});
    o->transform()->SetLocalScale({2, 1, 1});
    // Scale applies before rotation, whatever the order of these calls. Turning first and then
    // doubling x would give a size of (8, 2, 2).
    o->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    o->AddComponent<MeshFilter>()->SetSharedMesh(MakeBox({-1, -1, -2}, {1, 1, 2}));
    auto* r = o->AddComponent<MeshRenderer>();
    // Local size (2, 2, 4) scaled to (4, 2, 4), then turned a quarter about y: (4, 2, 4).
    Bounds b = r->bounds();
    EXPECT_EQ(b.center, Vector3(10, 0, 0));
    EXPECT_EQ(b.size(), Vector3(4, 2, 4));

    // A renderer without a mesh has an empty box at its position.
    SceneObject* empty = SceneObject::Create("Empty");
    empty->transform()->SetPosition({1, 2, 3});
    Bounds none = empty->AddComponent<MeshRenderer>()->bounds();
    EXPECT_EQ(none.center, Vector3(1, 2, 3));
    EXPECT_EQ(none.size(), Vector3::zero());
}

TEST_F(RendererBoundsTest, MeshFilterCopiesItsMeshOnFirstUse) {
    auto shared = MakeBox({0, 0, 0}, {1, 1, 1});
    shared->name = "Box";
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    auto* fa = a->AddComponent<MeshFilter>();
    auto* fb = b->AddComponent<MeshFilter>();
    fa->SetSharedMesh(shared);
    fb->SetSharedMesh(shared);

    // The first mesh() call replaces the filter's shared mesh with a renamed copy, so sharedMesh()
    // returns that copy from then on.
    std::shared_ptr<Mesh> own = fa->mesh();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Box Instance");
    EXPECT_EQ(fa->sharedMesh(), own);
    EXPECT_EQ(fa->mesh(), own);  // one copy, not one per call
    own->SetVertices({{5, 5, 5}});
    EXPECT_EQ(fb->sharedMesh()->vertexCount(), 3);

    // A copy of the object shares the (copied) mesh but makes its own on first use.
    SceneObject* clone = Instantiate(a);
    auto* fc = clone->GetComponent<MeshFilter>();
    EXPECT_EQ(fc->sharedMesh(), own);
    EXPECT_NE(fc->mesh(), own);
}

TEST_F(RendererBoundsTest, LineRendererPointsAndBounds) {
    SceneObject* o = SceneObject::Create("Tracer");
    auto* line = o->AddComponent<LineRenderer>();
    EXPECT_EQ(line->positionCount(), 2);
    line->SetPosition(0, {1, 0, 0});
    line->SetPosition(1, {1, 0, 100});
    LogCapture log;
    // A new line has two points, so index 2 is outside. The call is logged and neither adds a
    // point nor moves one.
    line->SetPosition(2, {9, 9, 9});
    EXPECT_EQ(log.Count(LogType::Error, "outside"), 1);
    EXPECT_EQ(line->GetPosition(1), Vector3(1, 0, 100));
    EXPECT_EQ(line->bounds().center, Vector3(1, 0, 50));
    // No material was assigned, so material() has to supply one, and sharedMaterial() must then
    // return the one that was coloured.
    line->material()->SetColor(Color::red());
    EXPECT_EQ(line->sharedMaterial()->color(), Color::red());
}

}  // namespace
}  // namespace engine
