// GameUtil: text helpers, combined renderer bounds with floor placement and fixed-size
// scaling, safe destruction, and the pointer-over-interface test.
//
// Sections:
//   1. Text helpers
//   2. Bounds, placement and scaling (objects with box meshes of chosen sizes)
//   3. Safe destruction
//   4. Pointer over the interface (an event system, one button, scripted pointer and touch)

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/ui/UIFixture.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Application.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Culture.h"
#include "engine/ui/EventSystem.h"
#include "framework/scene/GameUtil.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Bounds;
using engine::SceneObject;
using engine::Vector3;

void ExpectVector(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// ---- 1. Text helpers --------------------------------------------------------------------

TEST(GameUtilText, Ordinal) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"},      {-3, "-3"},    {1, "1st"},     {2, "2nd"},     {3, "3rd"},   {4, "4th"},
        {11, "11th"},  {12, "12th"},  {13, "13th"},   {21, "21st"},   {22, "22nd"}, {101, "101st"},
        {111, "111th"}, {112, "112th"}, {113, "113th"}, {1002, "1002nd"},
    };
    for (const auto& [num, expected] : cases) EXPECT_EQ(GameUtil::Ordinal(num), expected) << num;
}

TEST(GameUtilText, PluralString) {
    EXPECT_EQ(GameUtil::PluralString("apple", 1), "apple");
    EXPECT_EQ(GameUtil::PluralString("apple", 0), "apples");
    EXPECT_EQ(GameUtil::PluralString("apple", -1), "apples");
    EXPECT_EQ(GameUtil::PluralString("boss", 2), "boss's");
    EXPECT_EQ(GameUtil::PluralString("", 2), "");
}

TEST(GameUtilText, CapitlizeFirstLetter) {
    EXPECT_EQ(GameUtil::CapitlizeFirstLetter("hELLO"), "Hello");
    EXPECT_EQ(GameUtil::CapitlizeFirstLetter("h"), "h");
    EXPECT_EQ(GameUtil::CapitlizeFirstLetter(""), "");
    // One character of two bytes is still one character.
    EXPECT_EQ(GameUtil::CapitlizeFirstLetter("\xC3\xA9"), "\xC3\xA9");
}

// ---- 2. Bounds, placement and scaling ---------------------------------------------------

class GameUtilBoundsTest : public engine::testing::EngineFixture {
protected:
    // An object drawing a box of `size` centred `offset` from its origin.
    SceneObject* Box(Vector3 size, Vector3 offset = {}, engine::Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create("Box", parent);
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->SetVertices({offset - size * 0.5f, offset + size * 0.5f});
        o->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        o->AddComponent<engine::MeshRenderer>();
        return o;
    }
};

TEST_F(GameUtilBoundsTest, CombinedBoundsEncloseActiveRenderersOnly) {
    SceneObject* root = Box({2, 2, 2});
    Box({1, 1, 1}, {}, root->transform())->transform()->SetLocalPosition({3, 0, 0});
    SceneObject* hidden = Box({1, 1, 1}, {}, root->transform());
    hidden->transform()->SetLocalPosition({0, 10, 0});
    hidden->SetActive(false);

    Bounds b = GameUtil::GetObjectBoundingBox(root);
    ExpectVector(b.min(), {-1, -1, -1});
    ExpectVector(b.max(), {3.5f, 1, 1});
    ExpectVector(GameUtil::GetObjectBoundingBoxSize(root), {4.5f, 2, 2});
}

TEST_F(GameUtilBoundsTest, ObjectWithoutRenderersHasAZeroBoxAtItsPosition) {
    SceneObject* empty = SceneObject::Create("Empty");
    empty->transform()->SetPosition({1, 2, 3});
    Bounds b = GameUtil::GetObjectBoundingBox(empty);
    ExpectVector(b.center, {1, 2, 3});
    ExpectVector(b.size(), {0, 0, 0});
}

TEST_F(GameUtilBoundsTest, PositionOnFloorCentresTheBoundsAboveThePointWithTheBottomOnIt) {
    // The model sits off its pivot, as imported models often do.
    SceneObject* o = Box({2, 4, 2}, {1, 1, 0});
    GameUtil::PositionObjectOnFloor(o, {5, 0, 5});
    Bounds b = GameUtil::GetObjectBoundingBox(o);
    ExpectVector(b.center, {5, 2, 5});
    EXPECT_NEAR(b.min().y, 0.0f, 1e-4f);
}

TEST_F(GameUtilBoundsTest, FixedWorldSizeMeasuresTheStrictlyLargestSideElseZ) {
    struct Case {
        Vector3 size;
        float expectedScale;  // for a target size of 1
    };
    const Case cases[] = {
        {{2, 1, 1}, 0.5f},    // x strictly largest
        {{1, 4, 2}, 0.25f},   // y strictly largest
        {{2, 2, 1}, 1.0f},    // x and y tie: z is measured
        {{1, 1, 0.5f}, 2.0f}, // x and y tie again
    };
    for (const Case& c : cases) {
        SceneObject* o = Box(c.size);
        GameUtil::SizeObjectToFixedWorldSize(o, 1.0f);
        ExpectVector(o->transform()->localScale(), Vector3::one() * c.expectedScale);
    }
}

TEST_F(GameUtilBoundsTest, FixedWorldSizeVariantsScaleUniformly) {
    SceneObject* vectorSized = Box({2, 1, 1});
    GameUtil::SizeObjectToFixedWorldSize(vectorSized, Vector3(4, 100, 100));
    ExpectVector(vectorSized->transform()->localScale(), {2, 2, 2});

    // Drawn size (2, 16, 4): the y scale of 2 is part of the bounds, and every side of the
    // local scale takes the same factor.
    struct Case {
        void (*operation)(SceneObject*, float);
        float factor;
    };
    const Case cases[] = {
        {&GameUtil::SizeObjectToFixedWorldSizeXZ, 0.25f},  // z (4) beats x (2); y is not measured
        {&GameUtil::SizeObjectToFixedWorldSizeX, 0.5f},
        {&GameUtil::SizeObjectToFixedWorldSizeY, 0.0625f},
        {&GameUtil::SizeObjectToFixedWorldSizeZ, 0.25f},
    };
    for (const Case& c : cases) {
        SceneObject* o = Box({2, 8, 4});
        o->transform()->SetLocalScale({1, 2, 1});
        c.operation(o, 1.0f);
        ExpectVector(o->transform()->localScale(), Vector3(1, 2, 1) * c.factor);
    }
}

// ---- 3. Safe destruction ----------------------------------------------------------------

// Destroys its target from inside a frame and notes whether the target was still there
// right after the call.
struct SafeDestroyer : engine::Component {
    engine::Ref<SceneObject> target;
    bool aliveRightAfter = false;
    void OnFrame() override {
        if (!target) return;
        GameUtil::SafeDestroy(target.Get());
        aliveRightAfter = static_cast<bool>(target);
    }
};

TEST_F(GameUtilBoundsTest, SafeDestroyWaitsForTheFrameEndInPlayAndIsImmediateOutside) {
    engine::Ref<SceneObject> victim = SceneObject::Create("Victim");
    auto* destroyer = SceneObject::Create("Destroyer")->AddComponent<SafeDestroyer>();
    destroyer->target = victim;
    engine.Step(0.1f);
    EXPECT_TRUE(destroyer->aliveRightAfter);
    EXPECT_FALSE(victim);

    // Editor tooling (not playing) destroys at once, also inside a frame.
    engine::Application::SetPlaying(false);
    engine::Ref<SceneObject> tool = SceneObject::Create("Tool");
    destroyer->target = tool;
    engine.Step(0.1f);
    engine::Application::SetPlaying(true);
    EXPECT_FALSE(destroyer->aliveRightAfter);
    EXPECT_FALSE(tool);
}

// ---- 4. Pointer over the interface ------------------------------------------------------

// Reports one touch with its own phase and position, apart from the mouse pointer.
class TouchOnlySource : public engine::InputSource {
public:
    void Sample(engine::InputFrame& frame) override {
        frame.pointerPosition = mouse;
        frame.pointerHeld[0] = false;
        if (touching) frame.touches.push_back(touch);
    }
    engine::Vector2 mouse{900, 1800};
    engine::Touch touch;
    bool touching = false;
};

class GameUtilPointerTest : public engine::testing::UIFixture {
protected:
    GameUtilPointerTest() {
        Image("Button", {100, 100, 200, 100});
        engine.SetInputSource(&touches);
    }
    void AddEventSystem() { SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>(); }
    TouchOnlySource touches;
};

TEST_F(GameUtilPointerTest, FalseWithoutAnEventSystemEvenOverAButton) {
    touches.mouse = {150, 150};
    engine.Step(0.1f);
    EXPECT_FALSE(GameUtil::IsPointerOverUI());
}

TEST_F(GameUtilPointerTest, PointerOverAnElementCounts) {
    AddEventSystem();
    touches.mouse = {150, 150};
    engine.Step(0.1f);
    EXPECT_TRUE(GameUtil::IsPointerOverUI());
    touches.mouse = {600, 600};
    engine.Step(0.1f);
    EXPECT_FALSE(GameUtil::IsPointerOverUI());
}

TEST_F(GameUtilPointerTest, TouchCountsOnlyInTheFrameItBeginsOverAnElement) {
    AddEventSystem();
    touches.touching = true;
    touches.touch.fingerId = 0;
    touches.touch.position = {150, 150};
    touches.touch.phase = engine::TouchPhase::Began;
    engine.Step(0.1f);
    EXPECT_TRUE(GameUtil::IsPointerOverUI());

    // The finger has moved on from the button: steering the world now.
    touches.touch.phase = engine::TouchPhase::Moved;
    engine.Step(0.1f);
    EXPECT_FALSE(GameUtil::IsPointerOverUI());

    // Unless the pointer itself is over the interface.
    touches.mouse = {150, 150};
    engine.Step(0.1f);
    EXPECT_TRUE(GameUtil::IsPointerOverUI());
}

}  // namespace
