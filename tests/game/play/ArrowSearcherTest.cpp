// ArrowSearcher: the target of the growing search against a brute-force reference over
// scripted layouts, and the arrow's time rule in a round on the game's scene: shown after 6 s
// without a swallow from the round's start, hidden at the next swallow, never in the menu or
// after the round.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvents.h"
#include "game/play/ArrowSearcher.h"
#include "tests/game/GameSceneFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

constexpr int kCollect = 8;

struct Ball {
    engine::Vector3 centre;
    float radius;
    int layer;
};

// The searcher's rule written out over the layout itself: the first radius of 1, 6, 11, ...
// below 1000 whose sphere touches any ball on the layer, then the nearest centre among the
// balls it touches, the first of equals.
int Reference(const std::vector<Ball>& balls) {
    for (float radius = 1.0f; radius < 1000.0f; radius += 5.0f) {
        int best = -1;
        for (int i = 0; i < static_cast<int>(balls.size()); ++i) {
            const Ball& b = balls[static_cast<std::size_t>(i)];
            if (b.layer != kCollect || b.centre.magnitude() - b.radius > radius) continue;
            if (best < 0 || b.centre.magnitude() < balls[static_cast<std::size_t>(best)].centre.magnitude()) best = i;
        }
        if (best >= 0) return best;
    }
    return -1;
}

class ArrowSearcherLayoutTest : public engine::testing::EngineFixture {
protected:
    ArrowSearcherLayoutTest() {
        engine::Physics::autoSimulation = false;
        searcher = engine::SceneObject::Create("Searcher")->AddComponent<ArrowSearcher>();
    }
    ~ArrowSearcherLayoutTest() override {
        DestroyAllObjects();
        engine::Physics::autoSimulation = true;
    }
    std::vector<engine::SceneObject*> Lay(const std::vector<Ball>& balls) {
        std::vector<engine::SceneObject*> made;
        for (const Ball& b : balls) {
            engine::SceneObject* o = engine::SceneObject::Create("ball " + std::to_string(made.size()));
            o->SetLayer(b.layer);
            o->transform()->SetPosition(b.centre);
            o->AddComponent<engine::SphereCollider>()->SetRadius(b.radius);
            made.push_back(o);
        }
        return made;
    }
    ArrowSearcher* searcher = nullptr;
};

TEST_F(ArrowSearcherLayoutTest, ThePickMatchesTheReferenceOverScriptedLayouts) {
    // The big ball's surface is touched by the first sphere although the small one's centre
    // is nearer; the ball off the layer is nearest of all and never picked.
    std::vector<std::vector<Ball>> layouts = {
        {{{8, 0, 0}, 7.5f, kCollect}, {{0, 0, 3}, 0.1f, kCollect}, {{0.5f, 0, 0}, 0.2f, 0}},
        {{{0, 0, 40}, 0.5f, kCollect}, {{30, 0, 30}, 0.5f, kCollect}, {{-41, 0, 0}, 0.5f, kCollect}},
        {{{700, 0, 0}, 0.5f, kCollect}},
    };
    engine::Random::InitState(29);
    for (int n = 0; n < 12; ++n) {
        std::vector<Ball> balls;
        for (int i = 0; i < 14; ++i)
            balls.push_back({{engine::Random::Range(-80.0f, 80.0f), engine::Random::Range(-2.0f, 2.0f),
                              engine::Random::Range(-80.0f, 80.0f)},
                             engine::Random::Range(0.2f, 9.0f), i % 4 == 0 ? 0 : kCollect});
        layouts.push_back(balls);
    }
    for (std::size_t n = 0; n < layouts.size(); ++n) {
        const std::vector<engine::SceneObject*> made = Lay(layouts[n]);
        searcher->OnReset();
        searcher->FindNearestPiece();
        const int expected = Reference(layouts[n]);
        ASSERT_GE(expected, 0) << "layout " << n;
        EXPECT_EQ(searcher->target.Get(), made[static_cast<std::size_t>(expected)]->transform()) << "layout " << n;
        for (engine::SceneObject* o : made) engine::DestroyImmediate(o);
    }
}

TEST_F(ArrowSearcherLayoutTest, NothingOnTheLayerWithinReachKeepsTheTarget) {
    const std::vector<engine::SceneObject*> made =
        Lay({{{3, 0, 0}, 0.5f, kCollect}, {{1200, 0, 0}, 0.5f, kCollect}, {{2, 0, 0}, 0.5f, 0}});
    searcher->FindNearestPiece();
    ASSERT_EQ(searcher->target.Get(), made[0]->transform());
    searcher->timeSinceLastObjectCollected = 4.0f;
    engine::DestroyImmediate(made[0]);
    searcher->FindNearestPiece();
    EXPECT_EQ(searcher->target.Get(), nullptr) << "the old target is gone";
    EXPECT_FLOAT_EQ(searcher->timeSinceLastObjectCollected, 4.0f) << "nothing found: the timer runs on";
}

class ArrowSearcherRoundTest : public GameSceneFixture {
protected:
    bool ArrowShown() const { return searcher->arrow && searcher->arrow->activeInHierarchy(); }
    ArrowSearcher* searcher = nullptr;
};

TEST_F(ArrowSearcherRoundTest, TheArrowShowsAfterSixSecondsWithoutASwallowAndOnlyInARound) {
    LoadScene(0);
    searcher = engine::FindObjectOfType<ArrowSearcher>();
    ASSERT_NE(searcher, nullptr);
    ASSERT_TRUE(searcher->arrow);
    int swallows = 0;
    const engine::Subscription counted = GameEvents::onConsumeBlock.Add([&](engine::SceneObject*) { ++swallows; });

    for (int i = 0; i < 8 * 60; ++i) {
        Frames(1);
        ASSERT_FALSE(ArrowShown()) << "menu, frame " << i;
    }

    GameEvents::EnterGameplay();
    ASSERT_EQ(GameEvents::state, GameEvents::State::PLAYING);
    Frames(354);
    EXPECT_FALSE(ArrowShown()) << "5.9 s into the round";
    Frames(12);
    EXPECT_TRUE(ArrowShown()) << "6.1 s into the round";
    EXPECT_TRUE(searcher->target) << "the round's start looked for the nearest object";
    EXPECT_EQ(swallows, 0);

    // Steer until something falls in: the arrow goes in the frame of the swallow.
    for (int i = 0; i < 20 * 60 && swallows == 0; ++i) SteerFrame();
    ASSERT_GT(swallows, 0);
    EXPECT_FALSE(ArrowShown()) << "hidden at the swallow";
    Release();
    // Objects still on their way may fall in after the thumb lets go: the rule counts from the
    // last swallow, whichever that is.
    int framesSince = 0;
    int shownFrames = 0;
    for (int i = 0; i < 12 * 60; ++i) {
        const int before = swallows;
        Frames(1);
        framesSince = swallows > before ? 0 : framesSince + 1;
        if (framesSince <= 354 || framesSince >= 366) {
            ASSERT_EQ(ArrowShown(), framesSince >= 366) << framesSince << " frames after a swallow";
        }
        shownFrames += ArrowShown() ? 1 : 0;
    }
    EXPECT_GT(shownFrames, 0) << "the hole stood still long enough";

    GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
    for (int i = 0; i < 8 * 60; ++i) {
        Frames(1);
        ASSERT_FALSE(ArrowShown()) << "after the round, frame " << i << " state " << static_cast<int>(GameEvents::state);
    }
    GameEvents::onConsumeBlock.Remove(counted);
}

}  // namespace
