/*
 * Moves a navigation agent frame by frame and checks its position, velocity and path. The fixture
 * makes one agent with a speed of 2, and each test gives it a destination, runs frames and reads
 * the result. A step is speed times frame time times time scale. The simulate flags stand in for a
 * missing path or mesh, so no real mesh is needed.
 */
#include "engine/navigation/NavMeshAgent.h"

#include <gtest/gtest.h>

#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/EngineFixture.h"

namespace {

class NavMeshAgentTest : public engine::testing::EngineFixture {
protected:
    // The base fixture is constructed before this body runs, so its engine member exists when the
    // object is created.
    NavMeshAgentTest() {
        agent = engine::SceneObject::Create("Walker")->AddComponent<engine::NavMeshAgent>();
        agent->speed = 2.0f;
    }
    engine::Vector3 Position() const { return agent->transform()->position(); }

    engine::NavMeshAgent* agent = nullptr;
};

TEST_F(NavMeshAgentTest, WalksStraightOnScaledTimeAndStopsOnTheDestination) {
    ASSERT_TRUE(agent->SetDestination({4, 0, 0}));
    engine.RunFrames(2, 0.25f);  // two quarter seconds at 2 units per second
    EXPECT_NEAR(Position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(agent->velocity().x, 2.0f, 1e-4f);

    engine::Time::SetTimeScale(0.5f);
    // At half scale the frame counts as 0.125 s, which adds 2 * 0.125 = 0.25.
    engine.RunFrames(1, 0.25f);
    EXPECT_NEAR(Position().x, 1.25f, 1e-4f);

    engine::Time::SetTimeScale(0.0f);
    engine.RunFrames(1, 0.25f);
    EXPECT_NEAR(Position().x, 1.25f, 1e-4f);
    EXPECT_EQ(agent->velocity().magnitude(), 0.0f);

    engine::Time::SetTimeScale(1.0f);
    // Eight frames could cover 4 units but only 2.75 remain, so the agent has to stop on the
    // target without overshooting.
    engine.RunFrames(8, 0.25f);
    EXPECT_EQ(Position().x, 4.0f);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->velocity().magnitude(), 0.0f);
}

TEST_F(NavMeshAgentTest, RefusesDestinationsWithoutAPathOffTheMeshOrWhileDisabled) {
    struct Case {
        const char* name;
        bool noPath, offMesh, disabled;
    };
    for (const Case& c : {Case{"no path", true, false, false}, Case{"off mesh", false, true, false},
                          Case{"disabled", false, false, true}}) {
        SCOPED_TRACE(c.name);
        agent->simulateNoPath = c.noPath;
        agent->simulateOffMesh = c.offMesh;
        agent->SetEnabled(!c.disabled);
        EXPECT_FALSE(agent->SetDestination({3, 0, 0}));
        EXPECT_FALSE(agent->hasPath());
        // The agent counts as on the mesh only in the no-path case, so that flag doubles as the
        // expected value.
        EXPECT_EQ(agent->isOnNavMesh(), c.noPath);
        engine.RunFrames(2, 0.25f);
        EXPECT_EQ(Position().x, 0.0f);
        // The cases share one agent, so its flags are put back before the next one.
        agent->simulateNoPath = agent->simulateOffMesh = false;
        agent->SetEnabled(true);
    }
}

TEST_F(NavMeshAgentTest, ResetWarpDisableAndLeavingTheMeshDropThePath) {
    ASSERT_TRUE(agent->SetDestination({4, 0, 0}));
    engine.RunFrames(2, 0.25f);
    agent->ResetPath();
    engine.RunFrames(1, 0.25f);
    // The first two frames covered 1 unit; the frame after the reset adds nothing.
    EXPECT_NEAR(Position().x, 1.0f, 1e-4f);

    ASSERT_TRUE(agent->SetDestination({4, 0, 0}));
    EXPECT_TRUE(agent->Warp({0, 0, 5}));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(Position(), engine::Vector3(0, 0, 5));

    ASSERT_TRUE(agent->SetDestination({4, 0, 5}));
    agent->SetEnabled(false);
    agent->SetEnabled(true);
    EXPECT_FALSE(agent->hasPath());

    ASSERT_TRUE(agent->SetDestination({4, 0, 5}));
    agent->simulateOffMesh = true;
    // A refused warp leaves the agent where it was, at (0, 0, 5).
    EXPECT_FALSE(agent->Warp({9, 9, 9}));
    engine.RunFrames(1, 0.25f);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(Position(), engine::Vector3(0, 0, 5));
}

}  // namespace
