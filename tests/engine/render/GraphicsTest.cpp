/*
 * Checks what Graphics records of mesh draws: the tests read back the lists of calls and their
 * arguments, not pixels. Draws come either from a component's late-frame callback inside
 * engine.Step or from direct calls in the test. The lists belong to one frame, so direct draws
 * must be read before the next Step, which starts them afresh.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Objects.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Both parts use the same three vertices, the second wound the other way. Valid sub-mesh indices
// are 0 and 1, which makes 2 the first bad one.
std::shared_ptr<Mesh> TwoPartMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({0, 2, 1}, 1);
    return mesh;
}

// Matrix i moves by i along x, so no two are equal and a comparison shows which entry was
// recorded.
std::vector<Matrix4x4> Matrices(int n) {
    std::vector<Matrix4x4> out;
    for (int i = 0; i < n; ++i) out.push_back(Matrix4x4::Translate({static_cast<float>(i), 0, 0}));
    return out;
}

// Draws a stack late in every frame, the way stacked-item displays do.
struct StackDrawer : Component {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    std::vector<Matrix4x4> matrices;
    // Number of matrices to draw, taken from the front of the list; it may be larger than the
    // list.
    int count = 0;
    void OnLateFrame() override { Graphics::DrawMeshInstanced(mesh, 1, material, matrices, count); }
};

class GraphicsTest : public engine::testing::EngineFixture {
protected:
    // The record is static and outlives a test, so draws left by an earlier one are dropped before
    // the first check.
    void SetUp() override { Graphics::BeginFrame(); }
    std::shared_ptr<Mesh> mesh = TwoPartMesh();
    std::shared_ptr<Material> material = std::make_shared<Material>();
};

TEST_F(GraphicsTest, InstancedDrawsAreRecordedPerFrame) {
    auto* drawer = SceneObject::Create("Stack")->AddComponent<StackDrawer>();
    drawer->mesh = mesh;
    drawer->material = material;
    drawer->matrices = Matrices(12);
    drawer->count = 5;

    engine.Step(1.0f / 60.0f);
    auto calls = Graphics::drawMeshInstancedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mesh, mesh);
    EXPECT_EQ(calls[0].material, material);
    EXPECT_EQ(calls[0].subMeshIndex, 1);
    // Twelve matrices were handed over but the count was 5, so only the first five may be in the
    // record.
    ASSERT_EQ(calls[0].matrices.size(), 5u);
    EXPECT_EQ(calls[0].matrices[4], Matrices(5)[4]);

    // The next frame's list replaces this one; a frame that draws nothing reads empty.
    drawer->count = 100;  // more than given: all 12
    engine.Step(1.0f / 60.0f);
    ASSERT_EQ(Graphics::drawMeshInstancedCalls().size(), 1u);
    EXPECT_EQ(Graphics::instancedCount(), 12);
    // A disabled component gets no late-frame call, so nothing is drawn and the list of the frame
    // before must not linger.
    drawer->SetEnabled(false);
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(Graphics::drawMeshInstancedCalls().empty());
}

TEST_F(GraphicsTest, InstanceCapAndBadArgumentsRecordNothing) {
    LogCapture log;
    std::vector<Matrix4x4> many = Matrices(Graphics::kMaxInstancesPerDraw + 1);
    // Without a count the whole list is meant, one more than the cap. The three calls after it ask
    // for only 3 instances, so each can fail on its own bad argument alone; together that makes
    // the four errors expected below.
    Graphics::DrawMeshInstanced(mesh, 0, material, many);
    Graphics::DrawMeshInstanced(nullptr, 0, material, many, 3);
    Graphics::DrawMeshInstanced(mesh, 0, nullptr, many, 3);
    Graphics::DrawMeshInstanced(mesh, 2, material, many, 3);
    Graphics::DrawMeshInstanced(mesh, 0, material, many, 0);  // nothing to draw, not an error
    EXPECT_EQ(log.Count(LogType::Error), 4);
    EXPECT_TRUE(Graphics::drawMeshInstancedCalls().empty());
    // Exactly at the cap is fine.
    Graphics::DrawMeshInstanced(mesh, 0, material, many, Graphics::kMaxInstancesPerDraw);
    EXPECT_EQ(Graphics::instancedCount(), Graphics::kMaxInstancesPerDraw);
}

TEST_F(GraphicsTest, DrawMeshRecordsEveryArgumentUntilTheNextFrame) {
    Camera* cam = SceneObject::Create("Cam")->AddComponent<Camera>();
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 45, 0), {2, 2, 2});
    Graphics::DrawMesh(mesh, m, material, 0, cam, 1);
    // Camera and sub-mesh are left out here, and the record must then show a null camera.
    Graphics::DrawMesh(mesh, Matrix4x4::identity(), material, 4);
    auto calls = Graphics::drawMeshCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].matrix, m);
    EXPECT_EQ(calls[0].camera, cam);
    EXPECT_EQ(calls[0].subMeshIndex, 1);
    EXPECT_EQ(calls[1].layer, 4);
    EXPECT_EQ(calls[1].camera, nullptr);
    // No component draws in this scene, so the step leaves the list empty and the two direct calls
    // are gone.
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(Graphics::drawMeshCalls().empty());
}

}  // namespace
}  // namespace engine
