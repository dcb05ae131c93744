// Object stacking and instanced drawing: stack offsets in both fill orders, the per-item
// RenderStack, ObjectStackRenderer's cached matrices and batches, and VisualiserData.
//
// Sections:
//   1. Offsets
//   2. RenderStack
//   3. ObjectStackRenderer
//   4. VisualiserData and VisualiserTest

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "framework/drawing/ObjectStackRenderer.h"
#include "framework/drawing/ObjectStackingUtil.h"
#include "framework/drawing/VisualiserData.h"
#include "framework/drawing/VisualiserTest.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Graphics;
using engine::Matrix4x4;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;
using Mode = ObjectStackingUtil::StackMode;

void ExpectVector(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Compares cell by cell and prints row and column on failure. Cells in the last column point to a
// wrong position, those in the upper left 3 x 3 to a wrong rotation or scale.
void ExpectMatrix(const Matrix4x4& actual, const Matrix4x4& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual(r, c), expected(r, c), 1e-4f) << r << "," << c;
}

// ---- 1. Offsets -------------------------------------------------------------------------

TEST(ObjectStackingUtil, UpwardsFirstFillsEachColumnToFullHeight) {
    // Items are numbered from 1. The size {3, 2, 2} reads as 3 columns along z, 2 layers along y
    // and 2 rows along x. Item 6 has index 5: 5 / 2 = column 2, which lies at z = -1, and 5 % 2 =
    // layer 1, hence (0, 1, -1). Item 7 starts the next row at x = 1.
    const Vector3 expected[] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1},  {0, 1, 1},  {0, 0, -1}, {0, 1, -1},
                                {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}, {1, 0, -1}, {1, 1, -1}};
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        ExpectVector(ObjectStackingUtil::GetObjectPositon(n, {3, 2, 2}, {1, 1, 1}, {}, Mode::UPWARDS_SIDEWAYS_BACKWARDS),
                     expected[n - 1]);
    }
    // The stack holds 3 * 2 * 2 = 12 items; one past that falls back to the origin, the same place
    // as item 1.
    ExpectVector(ObjectStackingUtil::GetObjectPositon(13, {3, 2, 2}, {1, 1, 1}, {}, Mode::UPWARDS_SIDEWAYS_BACKWARDS),
                 {0, 0, 0});
}

TEST(ObjectStackingUtil, SidewaysFirstFillsALayerBeforeGoingUp) {
    // The same size filled layer by layer: columns along z first, then rows along x. A layer holds
    // 3 * 2 = 6 items, so item 7 is the first to go up.
    const Vector3 expected[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {1, 0, 1}, {1, 0, -1}, {0, 1, 0}};
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        ExpectVector(ObjectStackingUtil::GetObjectPositon(n, {3, 2, 2}, {1, 1, 1}, {}, Mode::SIDEWAYS_BACKWARDS_UPWARDS),
                     expected[n - 1]);
    }
}

TEST(ObjectStackingUtil, StepsAreItemSizePlusPaddingAlternatingOutwards) {
    // Five columns deep: 0, +1, -1, +2, -2 item depths of 0.5 + 0.25 along forward.
    const float steps[] = {0.0f, 0.75f, -0.75f, 1.5f, -1.5f};
    // Odd column indices go forwards and even ones backwards, each pair one step further out. Item
    // 4 has index 3, so it lies two steps forward at 2 * 0.75 = 1.5.
    for (int n = 1; n <= 5; ++n)
        ExpectVector(ObjectStackingUtil::GetObjectPositon(n, {5, 1, 1}, {2, 3, 0.5f}, {0.1f, 0.2f, 0.25f},
                                                          Mode::SIDEWAYS_BACKWARDS_UPWARDS),
                     {0, 0, steps[n - 1]});
    // Rows step along right by width + padding, layers up by height + padding.
    ExpectVector(ObjectStackingUtil::GetObjectPositon(2, {1, 2, 3}, {2, 3, 0.5f}, {0.1f, 0.2f, 0.25f},
                                                      Mode::SIDEWAYS_BACKWARDS_UPWARDS),
                 {2.1f, 0, 0});
    // One column by three rows makes a layer of 3, so item 4 opens the second layer, at 3 + 0.2 =
    // 3.2 up.
    ExpectVector(ObjectStackingUtil::GetObjectPositon(4, {1, 2, 3}, {2, 3, 0.5f}, {0.1f, 0.2f, 0.25f},
                                                      Mode::SIDEWAYS_BACKWARDS_UPWARDS),
                 {0, 3.2f, 0});
}

TEST(ObjectStackingUtil, EmptyOrNegativeStackHoldsNothing) {
    // A single side of zero or less makes the stack empty. In the last case multiplying the sides
    // directly would give -1 * -2 * 3 = 6, so the signs have to be checked before the product is
    // used.
    const ObjectStackingUtil::StackSize sizes[] = {{0, 2, 2}, {3, 0, 1}, {-1, -2, 3}};
    for (const auto& size : sizes) {
        EXPECT_EQ(size.capacity(), 0);
        ExpectVector(ObjectStackingUtil::GetObjectPositon(1, size, {1, 1, 1}, {}, Mode::SIDEWAYS_BACKWARDS_UPWARDS),
                     {0, 0, 0});
    }
    // Item 0 lies below the first valid number and gets the origin as well.
    ExpectVector(ObjectStackingUtil::GetObjectPositon(0, {3, 2, 2}, {1, 1, 1}, {}, Mode::SIDEWAYS_BACKWARDS_UPWARDS),
                 {0, 0, 0});
}

// ---- Drawing fixture --------------------------------------------------------------------

class StackDrawingTest : public engine::testing::LoggedEngineFixture {
protected:
    StackDrawingTest() {
        // One triangle used by two submeshes with opposite winding: the smallest mesh that needs
        // two material slots.
        mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        mesh->SetSubMeshCount(2);
        mesh->SetTriangles({0, 1, 2}, 0);
        mesh->SetTriangles({0, 2, 1}, 1);
        holder = SceneObject::Create("Stack");
        // Position, rotation and scale all differ from the defaults, so a matrix that ignores one
        // of them does not pass. A step of 1 up in this object's space becomes 2 in the world.
        holder->transform()->SetPosition({10, 0, 0});
        holder->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
        holder->transform()->SetLocalScale({2, 2, 2});
        // A new engine counts frames from the start again, so the last test's draws could
        // pass for this frame's.
        Graphics::BeginFrame();
    }

    std::shared_ptr<engine::Mesh> mesh = std::make_shared<engine::Mesh>();
    // One material for each submesh, as separate objects so that calls can be matched to their
    // slot.
    std::vector<std::shared_ptr<engine::Material>> materials = {std::make_shared<engine::Material>(),
                                                                std::make_shared<engine::Material>()};
    SceneObject* holder = nullptr;
};

// ---- 2. RenderStack ---------------------------------------------------------------------

TEST_F(StackDrawingTest, RenderStackDrawsEveryItemAndSlotWithTheTransformsPose) {
    auto* camera = SceneObject::Create("Camera")->AddComponent<engine::Camera>();
    // Starts a new frame so that the list read below holds only the calls made by RenderStack.
    Graphics::BeginFrame();
    ObjectStackingUtil::RenderStack(camera, holder->transform(), mesh, materials, 3, {1, 2, 1}, {1, 1, 1}, {},
                                    Mode::UPWARDS_SIDEWAYS_BACKWARDS);
    auto calls = Graphics::drawMeshCalls();
    // Three items times two slots. The calls run item by item with the slots alternating, so call
    // i belongs to item i / 2 and slot i % 2.
    ASSERT_EQ(calls.size(), 6u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].subMeshIndex, static_cast<int>(i % 2));
        EXPECT_EQ(calls[i].material, materials[i % 2]);
        EXPECT_EQ(calls[i].layer, 0);
        EXPECT_EQ(calls[i].camera.Get(), camera);
    }
    // Item 2 is one layer up: (0, 1, 0) in the object's space. Item 3 is past the capacity of
    // 2 and lands on the origin.
    const Quaternion rotation = holder->transform()->rotation();
    // Calls 2 and 4 are slot 0 of items 2 and 3. Item 2's offset of 1 is doubled by the holder's
    // scale, giving y = 2. Here the excess item is still drawn, whereas ObjectStackRenderer stops
    // at the capacity.
    ExpectMatrix(calls[2].matrix, Matrix4x4::TRS({10, 2, 0}, rotation, {2, 2, 2}));
    ExpectMatrix(calls[4].matrix, Matrix4x4::TRS({10, 0, 0}, rotation, {2, 2, 2}));
}

// ---- 3. ObjectStackRenderer -------------------------------------------------------------

class StackRendererTest : public StackDrawingTest {
protected:
    ObjectStackRenderer* Renderer(ObjectStackingUtil::StackSize size, int count) {
        // Enabling reads the fields to build the matrix cache, so the object is off while they are
        // filled in. Fields changed after this helper returns need a refresh or one of the setters
        // to reach the cache.
        holder->SetActive(false);
        auto* r = holder->AddComponent<ObjectStackRenderer>();
        r->stackSize = size;
        r->count = count;
        r->objectSize = {1, 1, 1};
        r->objectMesh = mesh;
        r->objectMaterials = materials;
        holder->SetActive(true);  // enabling builds the cache
        return r;
    }
    // Adds up all calls for a slot, because a large stack is split over several of them.
    int InstancesOfSlot(int slot) const {
        int n = 0;
        for (const auto& call : Graphics::drawMeshInstancedCalls())
            if (call.subMeshIndex == slot) n += static_cast<int>(call.matrices.size());
        return n;
    }
};

TEST_F(StackRendererTest, DrawsAtMostCapacityOneInstancedDrawPerSlot) {
    struct Case {
        int count;
        int drawn;
    };
    // The stack holds 12, so 100 is cut to 12, and -1 counts as nothing. With no items there are
    // no draw calls at all, rather than calls with empty lists.
    for (Case c : {Case{0, 0}, Case{5, 5}, Case{12, 12}, Case{100, 12}, Case{-1, 0}}) {
        SCOPED_TRACE(c.count);
        ObjectStackRenderer* r = Renderer({3, 2, 2}, c.count);
        engine.Step(0.02f);
        EXPECT_EQ(r->maxItems(), 12);
        EXPECT_EQ(InstancesOfSlot(0), c.drawn);
        EXPECT_EQ(InstancesOfSlot(1), c.drawn);
        EXPECT_EQ(Graphics::drawMeshInstancedCalls().size(), c.drawn > 0 ? 2u : 0u);
        // Removed at once, since a renderer left on the holder would draw along with the next
        // case's.
        engine::DestroyImmediate(r);
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(StackRendererTest, CachedMatricesPlaceEachSlotInTheObjectsSpaceWithItsOwnRotationAndScale) {
    ObjectStackRenderer* r = Renderer({1, 2, 1}, 2);
    r->objectRotation = {0, 0, 90};
    r->objectScale = {0.5f, 0.5f, 0.5f};
    // The rotation and scale were set after enabling had built the cache, so without this call the
    // old matrices would be drawn.
    r->RefreshMatrixCache();
    engine.Step(0.02f);
    auto calls = Graphics::drawMeshInstancedCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The holder's rotation comes first and the item's own turn is applied inside it; swapping the
    // factors would give another orientation.
    const Quaternion rotation = holder->transform()->rotation() * Quaternion::Euler(0, 0, 90);
    // The drawn size is the item's own 0.5, not multiplied by the holder's 2. The holder's scale
    // still stretches the spacing, which puts the second item at y = 2.
    ExpectMatrix(calls[0].matrices[0], Matrix4x4::TRS({10, 0, 0}, rotation, {0.5f, 0.5f, 0.5f}));
    ExpectMatrix(calls[0].matrices[1], Matrix4x4::TRS({10, 2, 0}, rotation, {0.5f, 0.5f, 0.5f}));
}

TEST_F(StackRendererTest, MovingWithoutAlwaysUpdateKeepsTheOldPlaceAndCountNeedsNoRebuild) {
    ObjectStackRenderer* r = Renderer({1, 1, 1}, 1);
    holder->transform()->SetPosition({0, 5, 0});
    engine.Step(0.02f);
    // The cache holds world matrices from when the holder stood at x = 10, so moving it alone
    // changes nothing. Transforming the zero point reads out a matrix's position.
    ExpectVector(Graphics::drawMeshInstancedCalls()[0].matrices[0].MultiplyPoint3x4({}), {10, 0, 0});

    // With this flag the matrices follow the transform on the next step, without an explicit
    // refresh.
    r->alwaysUpdate = true;
    engine.Step(0.02f);
    ExpectVector(Graphics::drawMeshInstancedCalls()[0].matrices[0].MultiplyPoint3x4({}), {0, 5, 0});

    r->SetCount(0);
    engine.Step(0.02f);
    EXPECT_EQ(InstancesOfSlot(0), 0);
    r->SetStackSize({2, 1, 1});
    // The cache is sized by capacity, 2 * 1 * 1, although the count is still 0. That is why the
    // count can change without a rebuild, while a new stack size triggers one at once.
    EXPECT_EQ(r->matrixCache.size(), 2u);
}

TEST_F(StackRendererTest, LargeStackIsDrawnInBatchesTheEngineTakes) {
    Renderer({50, 50, 1}, 2500);
    engine.Step(0.02f);
    std::vector<std::size_t> batches;
    for (const auto& call : Graphics::drawMeshInstancedCalls())
        if (call.subMeshIndex == 0) batches.push_back(call.matrices.size());
    // An instanced draw takes at most 1023 matrices, so 2500 items split into 1023 + 1023 + 454.
    // Only slot 0 is listed, as the second slot would add batches of its own.
    EXPECT_EQ(batches, (std::vector<std::size_t>{1023, 1023, 454}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(StackRendererTest, WithoutMaterialsNothingIsDrawn) {
    ObjectStackRenderer* r = Renderer({3, 2, 2}, 4);
    // The cached matrices are still there, so it is the lack of materials alone that stops the
    // drawing.
    r->objectMaterials.clear();
    engine.Step(0.02f);
    EXPECT_TRUE(Graphics::drawMeshInstancedCalls().empty());
}

// ---- 4. VisualiserData and VisualiserTest -----------------------------------------------

TEST_F(StackDrawingTest, VisualiserRendersWorldTimesLocalPerEntryAndSlot) {
    VisualiserData::MeshData data{mesh, materials};
    std::vector<VisualiserData::PositionData> positions(2);
    // The two entries use translation and scale in opposite roles, so the wrong multiplication
    // order would show in both.
    positions[0].localMatrix = Matrix4x4::Translate({1, 0, 0});
    positions[0].worldMatrix = Matrix4x4::Scale({2, 2, 2});
    positions[1].localMatrix = Matrix4x4::Scale({3, 3, 3});
    positions[1].worldMatrix = Matrix4x4::Translate({0, 1, 0});
    Graphics::BeginFrame();
    VisualiserData::Render(data, positions);
    auto calls = Graphics::drawMeshInstancedCalls();
    // One call for each material slot, each carrying the matrices of both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].subMeshIndex, 1);
    EXPECT_EQ(calls[1].material, materials[1]);
    ASSERT_EQ(calls[0].matrices.size(), 2u);
    // World after local: the translation is scaled in the first, not in the second.
    ExpectVector(calls[0].matrices[0].MultiplyPoint3x4({}), {2, 0, 0});
    // The point (1, 0, 0) is first scaled to (3, 0, 0) and then lifted to (3, 1, 0); the reverse
    // order would give (3, 3, 0). For the first entry the right order gives 2 * 1 = 2 and the
    // reverse would give 1.
    ExpectVector(calls[0].matrices[1].MultiplyPoint3x4({1, 0, 0}), {3, 1, 0});
}

TEST_F(StackDrawingTest, VisualiserWithNoPositionsDrawsNoInstances) {
    Graphics::BeginFrame();
    VisualiserData::Render({mesh, materials}, {});
    // An empty list is valid input: it draws nothing and logs no error.
    EXPECT_EQ(Graphics::instancedCount(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(StackDrawingTest, VisualiserTestDrawsCountCopiesAtOnePlace) {
    holder->SetActive(false);
    auto* test = holder->AddComponent<VisualiserTest>();
    test->objectMesh = mesh;
    // Only one material for a mesh with two submeshes, so a single call is expected: the materials
    // set the number of draws.
    test->objectMaterials = {materials[0]};
    test->objectPosition = {0, 1, 0};
    test->objectSize = {1, 1, 1};
    holder->SetActive(true);
    engine.Step(0.02f);
    auto calls = Graphics::drawMeshInstancedCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The test leaves the count at its default, which is 10.
    ASSERT_EQ(calls[0].matrices.size(), 10u);
    // The position is in the holder's space: 1 up is doubled by its scale to y = 2, and the holder
    // itself adds x = 10. All the copies share that one place.
    for (const Matrix4x4& m : calls[0].matrices) ExpectVector(m.MultiplyPoint3x4({}), {10, 2, 0});
}

}  // namespace
