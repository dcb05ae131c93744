// UIWorldElementFollow: the label leaves its parent at creation and keeps its world offset from
// it while the parent moves, turns and grows.

#include <gtest/gtest.h>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/SceneObject.h"
#include "game/screens/UIWorldElementFollow.h"
#include "tests/support/EngineFixture.h"

namespace {

// Each test runs with a working engine around it, so component updates happen only when the test
// runs frames.
class UIWorldElementFollowTest : public engine::testing::EngineFixture {
protected:
    // A derived destructor runs before its base, so the objects go while the engine fixture still
    // exists. The tests keep raw pointers and destroy nothing themselves.
    ~UIWorldElementFollowTest() override { DestroyAllObjects(); }
};

// Compares each axis on its own, with a tolerance because the positions are float results of
// transform arithmetic.
void ExpectNear(engine::Vector3 a, engine::Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST_F(UIWorldElementFollowTest, TheLabelKeepsItsWorldOffsetWhileTheParentMovesAndTurns) {
    engine::SceneObject* parent = engine::SceneObject::Create("Car");
    parent->transform()->SetPosition(engine::Vector3(2, 0, 1));
    engine::SceneObject* label = engine::SceneObject::Create("Label", parent->transform());
    label->transform()->SetLocalPosition(engine::Vector3(0, 1.5f, 0.5f));
    label->AddComponent<UIWorldElementFollow>();

    EXPECT_EQ(label->transform()->parent(), nullptr);
    ExpectNear(label->transform()->position(), engine::Vector3(2, 1.5f, 1.5f), "where it was");

    parent->transform()->SetPosition(engine::Vector3(-3, 2, 4));
    parent->transform()->SetRotation(engine::Quaternion::Euler(0, 90, 30));
    // The world offset is (0, 1.5, 0.5), so the label belongs at (-3, 2 + 1.5, 4 + 0.5). A label
    // still parented would have its offset turned and tripled.
    parent->transform()->SetLocalScale(engine::Vector3(3, 3, 3));
    engine.RunFrames(1);
    ExpectNear(label->transform()->position(), engine::Vector3(-3, 3.5f, 4.5f), "moved, turned and grown");
    engine.RunFrames(2);
    ExpectNear(label->transform()->position(), engine::Vector3(-3, 3.5f, 4.5f), "still");
}

}  // namespace
