// Transfer animation: launches spaced on real time, flights on scaled time, per-item and final
// callbacks, instanced drawing by mesh, and the sizing and arc helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/loop/Time.h"
#include "engine/render/Graphics.h"
#include "framework/animation/FrameworkEffects.h"
#include "framework/animation/TransferAnimation.h"
#include "tests/framework/data/InventoryFixture.h"

namespace Tavik::Core::testing {
namespace {

using Timing = TransferAnimation::PerItemCallbackTiming;

// Stands in for the scene's effects manager.
struct RecordingEffects : IFrameworkEffects {
    std::vector<engine::Vector3> collectEnds;
    void PlayCollectEndEffect(engine::Vector3 position) override { collectEnds.push_back(position); }
    void PlayFloatingText(engine::Vector3, const std::string&, engine::Color) override {}
};

class TransferAnimationTest : public InventoryFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, since the scene objects below are created in what it sets
        // up.
        InventoryFixture::SetUp();
        effectsOwner = engine::SceneObject::Create("Effects");
        FrameworkEffects::Register(&effects, effectsOwner);
        from = engine::SceneObject::Create("From")->transform();
        to = engine::SceneObject::Create("To")->transform();
        to->SetPosition({10, 0, 0});
        // Start times are then measured from a clock that is already running.
        Frames(1, kFrame);  // game time past 0
    }
    void TearDown() override {
        // The registry was given the address of a fixture member, so it is removed before the
        // fixture goes away.
        FrameworkEffects::Unregister(&effects);
        InventoryFixture::TearDown();
    }
    // Starts an animation that records when each item launched or landed and when it ended.
    void Start(double amount, Timing timing, bool render = true, std::shared_ptr<engine::Material> mat = nullptr) {
        // Taken before the launch and captured by value, because the callbacks run long after this
        // function has returned. The recorded times are therefore relative to the start.
        const float start = engine::Time::time();
        TransferAnimation::CreateAnimation(
            mesh, {mat ? mat : material}, {}, amount, from, to, false,
            [this, start] { endedAt.push_back(engine::Time::time() - start); },
            [this, start] { itemAt.push_back(engine::Time::time() - start); }, timing, render);
    }

    // An eightieth of a second, so the launch gaps of 0.05 s and 0.0375 s are 4 and 3 whole
    // frames. The 200 frames used below are 2.5 s, longer than the slowest animation here.
    static constexpr float kFrame = 0.0125f;
    RecordingEffects effects;
    engine::SceneObject* effectsOwner = nullptr;
    engine::Transform* from = nullptr;
    engine::Transform* to = nullptr;
    std::vector<float> itemAt;
    std::vector<float> endedAt;
};

TEST_F(TransferAnimationTest, ThreeItemsLandInOrderThenTheCallbackRuns) {
    Start(3, Timing::ON_FINISH);
    Frames(200, kFrame);
    ASSERT_EQ(itemAt.size(), 3u);
    ASSERT_EQ(endedAt.size(), 1u);
    // A flight takes 1.5 s and launches are 0.05 s apart, so items started at 0, 0.05 and 0.1 s
    // land at these times.
    const float landings[] = {1.5f, 1.55f, 1.6f};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(itemAt[static_cast<std::size_t>(i)], landings[i], 2 * kFrame);
    // The final callback runs in the same frame as the last landing, so both read the same clock
    // value.
    EXPECT_FLOAT_EQ(endedAt[0], itemAt[2]);
    // Items 0 and 2 end in the collect effect, at the target.
    ASSERT_EQ(effects.collectEnds.size(), 2u);
    EXPECT_EQ(effects.collectEnds[0], engine::Vector3(10, 0, 0));
}

TEST_F(TransferAnimationTest, LaunchSpacingIsTighterForAFullAnimation) {
    struct Case {
        double amount;
        std::size_t items;
        float lastLaunch;
    };
    // Ten items use the tighter gap and are all launched after 9 * 0.0375 = 0.3375 s, sooner than
    // nine items at 8 * 0.05 = 0.4 s. An amount of 50 is capped at ten items, and 0.2 still sends
    // one.
    for (const Case& c : {Case{10, 10, 9 * 0.0375f}, Case{9, 9, 8 * 0.05f}, Case{50, 10, 9 * 0.0375f}, Case{0.2, 1, 0}}) {
        SCOPED_TRACE(c.amount);
        itemAt.clear();
        Start(c.amount, Timing::ON_BEGIN);
        Frames(200, kFrame);
        ASSERT_EQ(itemAt.size(), c.items);
        // Measured from the first launch to the last, so a delay before the first does not count.
        // With a single item both are the same entry and the gap is 0.
        EXPECT_NEAR(itemAt.back() - itemAt.front(), c.lastLaunch, 2 * kFrame);
    }
    itemAt.clear();
    endedAt.clear();
    Start(0, Timing::ON_BEGIN);  // nothing at all, not even the final callback
    Frames(200, kFrame);
    EXPECT_TRUE(itemAt.empty());
    EXPECT_TRUE(endedAt.empty());
}

TEST_F(TransferAnimationTest, FlyingItemsAreDrawnInstancedWithTheOldestMaterials) {
    auto other = std::make_shared<engine::Material>();
    Start(3, Timing::ON_FINISH);
    Start(2, Timing::ON_FINISH, true, other);
    // 0.25 s: the last launch is at 0.1 s and the first landing at 1.5 s. Both animations share
    // one mesh, so their 3 + 2 items go into a single draw call with the material of the one
    // started first.
    Frames(20, kFrame);  // every item launched, none landed
    auto draws = engine::Graphics::drawMeshInstancedCalls();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].matrices.size(), 5u);
    EXPECT_EQ(draws[0].material, material);
    // Items rise on their arc on the way.
    EXPECT_GT(draws[0].matrices[0].GetColumn(3).y, 0.0f);
    Frames(200, kFrame);
    EXPECT_TRUE(engine::Graphics::drawMeshInstancedCalls().empty());
    // Landed items must leave the batch, or they would go on being drawn.
    EXPECT_EQ(TransferAnimation::instance()->batchedItemCount(), 0u);
}

TEST_F(TransferAnimationTest, AnUnrenderedAnimationKeepsTimeButShowsNothing) {
    Start(3, Timing::ON_FINISH, false);
    Frames(20, kFrame);
    EXPECT_TRUE(engine::Graphics::drawMeshInstancedCalls().empty());
    Frames(200, kFrame);
    EXPECT_EQ(itemAt.size(), 3u);
    EXPECT_EQ(endedAt.size(), 1u);
    // The same 1.6 s as a rendered animation of three items: leaving out the drawing and the
    // collect effect does not change the timing.
    EXPECT_NEAR(endedAt[0], 1.6f, 2 * kFrame);
    EXPECT_TRUE(effects.collectEnds.empty());
}

TEST_F(TransferAnimationTest, ATargetThatIsDestroyedMidFlightIsReachedAtItsLastPosition) {
    Start(1, Timing::ON_FINISH);
    // Half a second into a flight of 1.5 s, so the target vanishes while the item is in the air.
    // The item still lands, and the effect plays where the target last stood.
    Frames(40, kFrame);
    engine::DestroyImmediate(to->sceneObject());
    Frames(200, kFrame);
    EXPECT_EQ(endedAt.size(), 1u);
    ASSERT_EQ(effects.collectEnds.size(), 1u);
    EXPECT_EQ(effects.collectEnds[0], engine::Vector3(10, 0, 0));
}

TEST(TransferAnimationHelpersTest, FastSinAndMeshScale) {
    const float pi = std::numbers::pi_v<float>;
    EXPECT_NEAR(TransferAnimation::FastSin(0), 0, 1e-6);
    EXPECT_NEAR(TransferAnimation::FastSin(pi / 2), 1, 1e-5);
    EXPECT_NEAR(TransferAnimation::FastSin(-pi / 2), -1, 1e-5);
    EXPECT_NEAR(TransferAnimation::FastSin(pi), 0, 1e-5);
    // An angle above pi is brought back by one full turn: 4 becomes about -2.28.
    EXPECT_FLOAT_EQ(TransferAnimation::FastSin(4), TransferAnimation::FastSin(4 - 2 * pi));

    struct Case {
        engine::Vector3 size;
        float maxSize, scale;
    };
    // With one longest side, the scale is the allowed size over that side: 0.5 / 2 = 0.25, 0.35 /
    // 3 and 0.35 / 2 = 0.175.
    for (const Case& c : {Case{{2, 2, 1}, 0.5f, 0.5f}, Case{{2, 1, 1}, 0.5f, 0.25f}, Case{{1, 3, 1}, 0.35f, 0.35f / 3},
                          Case{{2, 1, 1}, 0.35f, 0.175f}}) {
        engine::Mesh mesh;
        mesh.SetBounds(engine::Bounds({0, 0, 0}, c.size));
        EXPECT_FLOAT_EQ(TransferAnimation::FindMeshScale(mesh, c.maxSize).x, c.scale);
    }
}

}  // namespace
}  // namespace Tavik::Core::testing
