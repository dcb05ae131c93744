// Procedural meshes: the plane, the box, both spheres, the mesh data's merging and
// displacement, and the sphere conversions.
//
// Sections:
//   1. Plane and box
//   2. Spheres
//   3. Mesh data: merging, displacement, engine mesh
//   4. Conversions

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "framework/geometry/ProceduralCubeMesh.h"
#include "framework/geometry/ProceduralPlaneMesh.h"
#include "framework/geometry/ProceduralSphereCubicMesh.h"
#include "framework/geometry/ProceduralSphereIsoMesh.h"

namespace Tavik::Geometry {
namespace {

using engine::Vector2;
using engine::Vector3;

// Builds each procedural shape and checks the vertices, normals, uvs and triangle indices it
// returns, most of them against values worked out by hand. Where winding matters, the data is
// turned into an engine mesh as well, because the normals computed there show which way the
// triangles face. The displacement tests share a fixture with a flat quad and a one-colour
// texture, so a vertex's height is its displacement. Index order is compared exactly, so a builder
// that emits the same triangles in another order fails. Vectors are mostly compared per component
// within a tolerance, by default 1e-5.
void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---- 1. Plane and box -------------------------------------------------------------------

TEST(ProceduralPlaneMesh, ImpostorQuadFacingBack) {
    // Rows run along normal x right. Here back x right is down, so the first vertex is the top
    // left corner and the second row lies below it.
    ProceduralMeshData quad = ProceduralPlaneMesh().BuildMesh({}, Vector3::back(), Vector3::right(), {1, 1}, {1, 1});
    ASSERT_EQ(quad.vertices.size(), 4u);
    const Vector3 positions[] = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}};
    const Vector2 uvs[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        ExpectVector(quad.vertices[i], positions[i]);
        EXPECT_EQ(quad.uv[i], uvs[i]);
        EXPECT_EQ(quad.normals[i], Vector3::back());
    }
    // Both triangles start at the last corner of the cell and share the diagonal from 3 to 0. The
    // box test expects the same pattern on each face.
    EXPECT_EQ(quad.triangles, (std::vector<int>{3, 0, 1, 3, 2, 0}));
}

TEST(ProceduralPlaneMesh, SubdividedGridCountsAndExtent) {
    struct Case {
        Vector2Int divisions;
        std::size_t vertices;
        std::size_t indices;
    };
    // A grid of x by y cells has (x + 1)(y + 1) vertices and 6xy indices: {3, 2} gives 4 * 3 = 12
    // and 6 * 6 = 36. Divisions below one count as one, so {0, -2} gives the same counts as {1,
    // 1}.
    const Case cases[] = {{{1, 1}, 4, 6}, {{3, 2}, 12, 36}, {{4, 4}, 25, 96}, {{0, -2}, 4, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        ProceduralMeshData plane =
            ProceduralPlaneMesh().BuildMesh({1, 2, 3}, Vector3::up(), Vector3::right(), {4, 6}, c.divisions);
        EXPECT_EQ(plane.vertices.size(), c.vertices);
        EXPECT_EQ(plane.normals.size(), c.vertices);
        EXPECT_EQ(plane.uv.size(), c.vertices);
        EXPECT_EQ(plane.triangles.size(), c.indices);
        // Up x right is back: rows run towards -z, from the corner at (-2, 0, +3) of the centre.
        ExpectVector(plane.vertices.front(), {-1, 2, 6});
        // The last vertex is the corner opposite the first: (1, 2, 3) + (2, 0, -3) = (3, 2, 0).
        // Both ends must hold for every division count, as dividing the plane must not change its
        // size.
        ExpectVector(plane.vertices.back(), {3, 2, 0});
        EXPECT_EQ(plane.uv.back(), Vector2(1, 1));
    }
}

TEST(ProceduralCubeMesh, SixFlatFacesInOrder) {
    ProceduralMeshData box = ProceduralCubeMesh().BuildMesh({}, {2, 4, 6}, {1, 1});
    // Four vertices for each of six faces instead of eight shared corners, since a shared corner
    // could carry only one normal and the faces would not be flat.
    ASSERT_EQ(box.vertices.size(), 24u);
    ASSERT_EQ(box.triangles.size(), 36u);
    // The order in which the builder emits its faces. The index arithmetic below relies on it to
    // match a block of four vertices to its normal.
    const Vector3 faceNormals[] = {Vector3::up(),      Vector3::down(), Vector3::right(),
                                   Vector3::left(), Vector3::forward(), Vector3::back()};
    const int cell[] = {3, 0, 1, 3, 2, 0};
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // Each face repeats the plane's cell pattern, moved on by the four vertices of every face
        // before it: face 2 starts with 11, 8, 9.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(box.triangles[static_cast<std::size_t>(face * 6 + k)], cell[k] + 4 * face);
        for (int v = 0; v < 4; ++v) {
            const auto at = static_cast<std::size_t>(face * 4 + v);
            EXPECT_EQ(box.normals[at], faceNormals[face]);
            // Every vertex lies on its face's plane of the box.
            const Vector3 half(1, 2, 3);
            // Scaling the normal by itself squares its components and so drops the sign, which
            // leaves the half size along that axis. For the left face a vertex has x = -1, so the
            // left side is (-1)(-1) = 1, and the right side is 1 * 1 = 1.
            EXPECT_NEAR(Vector3::Dot(box.vertices[at], faceNormals[face]), Vector3::Dot(half, Vector3::Scale(faceNormals[face], faceNormals[face])), 1e-5f);
        }
    }
    auto mesh = box.BuildMesh(false);
    ExpectVector(mesh->bounds().size(), {2, 4, 6});
}

// ---- 2. Spheres -------------------------------------------------------------------------

TEST(ProceduralSphereIsoMesh, BareOctahedronForResolutionZeroOrBelow) {
    for (int resolution : {0, -3}) {
        ProceduralSphereIsoMesh builder;
        ProceduralMeshData octahedron = builder.BuildMesh(resolution);
        ASSERT_EQ(octahedron.vertices.size(), 6u);
        ASSERT_EQ(octahedron.triangles.size(), 24u);
        // This builder supplies no normals, so a lit mesh depends on the engine mesh computing
        // them from the winding.
        EXPECT_TRUE(octahedron.normals.empty());
        EXPECT_EQ(octahedron.uv.size(), 6u);
        EXPECT_EQ(std::vector<int>(octahedron.triangles.begin(), octahedron.triangles.begin() + 3),
                  (std::vector<int>{0, 2, 1}));
        // The fifth face is the first one around the down vertex, wound the other way.
        EXPECT_EQ(std::vector<int>(octahedron.triangles.begin() + 12, octahedron.triangles.begin() + 15),
                  (std::vector<int>{5, 1, 2}));
    }
}

TEST(ProceduralSphereIsoMesh, SubdivisionCountsAndEveryVertexOnTheUnitSphere) {
    struct Case {
        int resolution;
        std::size_t vertices;
        std::size_t triangles;
    };
    // With n = resolution + 1 segments along each octahedron edge there are 8n² triangles and 4n²
    // + 2 vertices: resolution 2 gives 72 and 38. The vertex counts hold only if neighbouring
    // faces share the vertices on their common edge.
    const Case cases[] = {{1, 18, 32}, {2, 38, 72}, {5, 146, 288}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        ProceduralSphereIsoMesh builder;
        ProceduralMeshData sphere = builder.BuildMesh(c.resolution);
        EXPECT_EQ(sphere.vertices.size(), c.vertices);
        EXPECT_EQ(sphere.triangles.size(), c.triangles * 3);
        EXPECT_EQ(builder.vertices.nextIndex, static_cast<int>(c.vertices));  // sized exactly
        for (Vector3 v : sphere.vertices) EXPECT_NEAR(v.magnitude(), 1.0f, 1e-5f);
        // Every triangle faces outwards: its winding normal (the engine's front face) points
        // away from the centre.
        auto mesh = sphere.BuildMesh(true);
        // Vertices on the unit sphere are their own outward directions, so the dot product is the
        // cosine of the angle between normal and direction. Above 0.5 means within 60 degrees,
        // which leaves room for coarse facets but fails on triangles wound inwards.
        for (std::size_t i = 0; i < sphere.vertices.size(); ++i)
            EXPECT_GT(Vector3::Dot(mesh->normals()[i], sphere.vertices[i]), 0.5f) << i;
    }
}

TEST(ProceduralSphereCubicMesh, CubeCornersArePushedOntoTheSphere) {
    ProceduralSphereCubicMesh builder;
    // At resolution 1 a face is a single cell, so all 24 vertices are cube corners and have the
    // same distance per axis.
    ProceduralMeshData sphere = builder.BuildMesh(1);
    ASSERT_EQ(sphere.vertices.size(), 24u);
    ASSERT_EQ(sphere.triangles.size(), 36u);
    // A corner (1, 1, 1) has length sqrt(3), so on the unit sphere each coordinate is about 0.577.
    // Taking absolute values below lets one expected vector serve all eight corners.
    const float c = 1.0f / std::sqrt(3.0f);
    for (std::size_t i = 0; i < sphere.vertices.size(); ++i) {
        const Vector3 v = sphere.vertices[i];
        ExpectVector(Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)), {c, c, c});
        // Normals follow the sphere and not the cube face the vertex came from.
        ExpectVector(sphere.normals[i], v.normalized());
    }
    ExpectVector(ProceduralSphereCubicMesh::PointOnCubeToPointOnSphere({1, 1, 1}), {c, c, c});
}

TEST(ProceduralSphereCubicMesh, FinerSphereStaysOnTheSphereAndFacesOutwards) {
    ProceduralSphereCubicMesh builder;
    ProceduralMeshData sphere = builder.BuildMesh(4);
    // Four cells per side make 5 * 5 = 25 vertices and 16 cells of 6 indices on each of the six
    // faces.
    EXPECT_EQ(sphere.vertices.size(), 6u * 25u);
    EXPECT_EQ(sphere.triangles.size(), 6u * 6u * 16u);
    for (Vector3 v : sphere.vertices) EXPECT_NEAR(v.magnitude(), 1.0f, 0.01f);
    auto mesh = sphere.BuildMesh(true);
    for (std::size_t i = 0; i < sphere.vertices.size(); ++i)
        EXPECT_GT(Vector3::Dot(mesh->normals()[i], sphere.vertices[i]), 0.5f) << i;
}

// ---- 3. Mesh data -----------------------------------------------------------------------

TEST(ProceduralMeshData, MergingShiftsTheSourceIndicesInPlaceEveryTime) {
    ProceduralMeshData part({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    ProceduralMeshData whole;
    // AddMeshData adds the receiver's vertex count to the part's own indices before taking them
    // over: 0 on the first call, 3 on the second, and 6 on the third, on top of the 3 already
    // there.
    whole.AddMeshData(part);
    EXPECT_EQ(part.triangles, (std::vector<int>{0, 1, 2}));
    whole.AddMeshData(part);
    EXPECT_EQ(part.triangles, (std::vector<int>{3, 4, 5}));
    whole.AddMeshData(part);
    EXPECT_EQ(part.triangles, (std::vector<int>{9, 10, 11}));  // shifted twice over
    EXPECT_EQ(whole.triangles, (std::vector<int>{0, 1, 2, 3, 4, 5, 9, 10, 11}));
    EXPECT_EQ(whole.vertices.size(), 9u);
    EXPECT_TRUE(whole.normals.empty());  // parts without normals leave them short
}

TEST(ProceduralMeshData, MergingIntoItselfDoublesTheData) {
    ProceduralMeshData data({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {{0, 0}, {1, 0}, {0, 1}});
    // Source and receiver are the same object here, so the shift by 3 also reaches the indices
    // already held, and both halves read 3, 4, 5. Appending has to cope with reading from the very
    // vectors it is growing.
    data.AddMeshData(data);
    EXPECT_EQ(data.vertices.size(), 6u);
    EXPECT_EQ(data.uv.size(), 6u);
    EXPECT_EQ(data.triangles, (std::vector<int>{3, 4, 5, 3, 4, 5}));
}

// GoogleTest constructs the fixture anew for each test, so displacement applied in one test never
// reaches the next.
class DisplacementTest : public ::testing::Test {
protected:
    DisplacementTest() : texture(4, 4) {
        // Red 0.5 everywhere: every vertex moves half the height along its normal.
        texture.Fill(engine::Color32{128, 0, 0, 255});
        quad = ProceduralPlaneMesh().BuildMesh({}, Vector3::up(), Vector3::right(), {1, 1}, {1, 1});
    }
    // The stored red is 128 of 255, about 0.502, so the expected heights are read back from the
    // texture instead of being written as 0.5. With one colour throughout, the sampling position
    // makes no difference.
    float Sample() const { return texture.GetPixelBilinear(0.5f, 0.5f).r; }

    engine::Texture2D texture;
    ProceduralMeshData quad;
};

TEST_F(DisplacementTest, DisplacedMeshesStartFromTheUndisplacedVerticesEachTime) {
    auto once = quad.BuildDisplacedMesh(texture, 1.0f, false);
    // A second mesh built on top of the first displacement would reach 1 + 2 = 3 times the sample;
    // starting afresh gives 2.
    auto twice = quad.BuildDisplacedMesh(texture, 2.0f, false);
    EXPECT_NEAR(once->vertices()[0].y, Sample(), 1e-5f);
    EXPECT_NEAR(twice->vertices()[0].y, 2.0f * Sample(), 1e-5f);
    // Building a displaced mesh leaves the data's own vertices where they were, unlike
    // ApplyDisplacementMap.
    EXPECT_EQ(quad.vertices[0].y, 0.0f);
    EXPECT_TRUE(quad.hasCachedCopy);
}

TEST_F(DisplacementTest, ApplyingTheMapTwiceDoublesTheDisplacement) {
    quad.ApplyDisplacementMap(texture, 1.0f);
    // Applying works on the vertices as they now stand, so two calls of height 1 add up to 2.
    quad.ApplyDisplacementMap(texture, 1.0f);
    for (Vector3 v : quad.vertices) EXPECT_NEAR(v.y, 2.0f * Sample(), 1e-5f);
}

TEST_F(DisplacementTest, VerticesWithoutNormalsOrUvStayPut) {
    // Without normals there is no direction to move in, and without uvs no place to sample, so the
    // call must leave the vertices alone and not read past the empty arrays.
    ProceduralMeshData bare({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    bare.ApplyDisplacementMap(texture, 1.0f);
    EXPECT_EQ(bare.vertices[0], Vector3());
}

TEST(ProceduralMeshData, EngineMeshCarriesWhatTheDataHas) {
    // The triangle lies in the plane y = 0, so its computed normal has to run along y. Only the
    // axis is checked, not the side.
    ProceduralMeshData bare({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2});
    auto plain = bare.BuildMesh(false);
    EXPECT_EQ(plain->vertexCount(), 3);
    EXPECT_EQ(plain->subMeshCount(), 1);
    EXPECT_EQ(plain->GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(plain->normals().empty());
    EXPECT_TRUE(plain->uv().empty());
    auto lit = bare.BuildMesh(true);
    ASSERT_EQ(lit->normals().size(), 3u);
    EXPECT_NEAR(std::fabs(lit->normals()[0].y), 1.0f, 1e-5f);
}

// ---- 4. Conversions ---------------------------------------------------------------------

TEST(SphereConversions, UvAndCoordinates) {
    // Longitude starts at -z, where u is 0, and the equator sits at v = 0.5, with v running from 0
    // at the bottom pole to 1 at the top.
    EXPECT_EQ(ProceduralSphereIsoMesh::PointToUV({0, 0, -1}), Vector2(0, 0.5f));
    EXPECT_FLOAT_EQ(ProceduralSphereCubicMesh::PointToUV({0, 1, 0}).y, 1.0f);
    EXPECT_FLOAT_EQ(ProceduralSphereIsoMesh::PointToUV({0, -1, 0}).y, 0.0f);
    // Rounding past the pole still gives a number.
    EXPECT_FALSE(std::isnan(ProceduralSphereIsoMesh::PointToUV({0, 1.0000001f, 0}).y));

    // All three have length 1, as in 0.48² + 0.6² + 0.64² = 1, which the conversions assume of a
    // point on the sphere.
    const Vector3 points[] = {{0.6f, 0.0f, 0.8f}, {0.0f, 0.6f, -0.8f}, {-0.48f, 0.6f, 0.64f}};
    for (Vector3 p : points) {
        // The round trip mirrors z instead of returning the same point: (0.6, 0, 0.8) comes back
        // as (0.6, 0, -0.8). Both sphere classes share this convention.
        ExpectVector(ProceduralSphereIsoMesh::CoordinateToPoint(ProceduralSphereIsoMesh::PointToCoordinate(p)),
                     {p.x, p.y, -p.z});
        ExpectVector(ProceduralSphereCubicMesh::CoordinateToPoint(ProceduralSphereCubicMesh::PointToCoordinate(p)),
                     {p.x, p.y, -p.z});
    }
}

}  // namespace
}  // namespace Tavik::Geometry
