// ParticleSystem: counts over time, bursts, stopping and stop actions, child systems.

#include <gtest/gtest.h>

#include "engine/loop/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

class ParticleSystemTest : public engine::testing::EngineFixture {
protected:
    // A system that emits only what the test gives it.
    ParticleSystem* MakeSystem(const char* name, Transform* parent = nullptr) {
        auto* ps = SceneObject::Create(name, parent)->AddComponent<ParticleSystem>();
        ps->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);  // undo playOnAwake
        // With no steady rate, particles come only from the bursts, rates or Emit calls a test
        // adds. The short lifetime of 1 s and duration of 2 s let a test run to the end in a few
        // dozen steps.
        ps->rateOverTime = 0.0f;
        ps->startLifetime = 1.0f;
        ps->loop = false;
        ps->duration = 2.0f;
        return ps;
    }
};

// At 10 per second and steps of 0.1 s, one particle appears per step. After 15 steps 15 have been
// emitted and the five oldest have outlived their second, which leaves 10.
TEST_F(ParticleSystemTest, RateOverTimeEmitsAndParticlesDieAfterTheirLifetime) {
    ParticleSystem* ps = MakeSystem("Smoke");
    ps->rateOverTime = 10.0f;
    ps->Play();
    engine.RunFrames(5, 0.1f);
    EXPECT_EQ(ps->particleCount(), 5);
    engine.RunFrames(10, 0.1f);  // 1.5 s: one second's worth alive
    EXPECT_EQ(ps->particleCount(), 10);
    EXPECT_TRUE(ps->isEmitting());
    engine.RunFrames(5, 0.1f);  // the 2 s duration ends: emitting stops, particles live out
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    // The youngest particles were emitted near 2 s, so they need a full second more; the eleventh
    // step keeps the check clear of the exact boundary.
    engine.RunFrames(11, 0.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, BurstsFireAtTheirTimesForEachCycleAndAgainOnEveryLoop) {
    ParticleSystem* ps = MakeSystem("Sparks");
    // Longer than the whole test, so nothing dies and the counts simply add up: 4, then 4 + 5 = 9,
    // then two more cycles for 19, then 4 again for 23.
    ps->startLifetime = 10.0f;
    ps->bursts.push_back(ParticleBurst(0.0f, 4));
    ps->bursts.push_back(ParticleBurst(0.5f, 5, 3, 0.1f));  // at 0.5, 0.6 and 0.7
    ps->loop = true;
    ps->duration = 1.0f;
    // Looks at the first burst only, not at the larger one after it.
    EXPECT_EQ(ps->FirstBurstMaxCount(), 4);
    ps->Play();
    engine.Step(0.1f);
    EXPECT_EQ(ps->particleCount(), 4);
    engine.RunFrames(4, 0.1f);  // 0.5
    EXPECT_EQ(ps->particleCount(), 9);
    engine.Step(0.25f);  // 0.75: two cycles in one step
    EXPECT_EQ(ps->particleCount(), 19);
    // Time goes from 0.75 to 1.05, which is 0.05 into the second loop and well before that loop's
    // burst at 0.5.
    engine.Step(0.3f);  // over the end of the duration into the next loop: the time-0 burst again
    EXPECT_EQ(ps->particleCount(), 23);
}

TEST_F(ParticleSystemTest, MaxParticlesCapsEmission) {
    ParticleSystem* ps = MakeSystem("Capped");
    ps->maxParticles = 3;
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), 3);
    EXPECT_TRUE(ps->isStopped());  // emitting by hand does not start the system
    // Particles age and die even though the system was never started.
    engine.RunFrames(11, 0.1f);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, StopActionDestroyRemovesTheObjectOnceTheLastParticleDied) {
    ParticleSystem* ps = MakeSystem("Explosion");
    ps->stopAction = ParticleSystemStopAction::Destroy;
    ps->bursts.push_back(ParticleBurst(0.0f, 6));
    // Turns false once the object is destroyed. The plain pointer ps cannot tell, so it must not
    // be used after the last step.
    Ref<SceneObject> object(ps->sceneObject());
    ps->Play();
    engine.Step(0.1f);
    ps->Stop();  // stops emitting; the six live out their second
    // Between playing and stopped: emission is over but particles remain, and the stop action has
    // to wait for them.
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isStopped());
    engine.RunFrames(9, 0.1f);
    ASSERT_TRUE(object);
    EXPECT_EQ(ps->particleCount(), 6);
    engine.Step(0.1f);
    EXPECT_FALSE(object);
}

TEST_F(ParticleSystemTest, StopActionCallbackAndDisableAndClearingStopAtOnce) {
    struct Release : Component, ParticleSystemStoppedListener {
        int stops = 0;
        void OnParticleSystemStopped() override { ++stops; }
    };
    ParticleSystem* ps = MakeSystem("Pooled");
    auto* release = ps->sceneObject()->AddComponent<Release>();
    ps->stopAction = ParticleSystemStopAction::Callback;
    ps->bursts.push_back(ParticleBurst(0.0f, 2));
    ps->Play();
    engine.Step(0.1f);
    // Clearing leaves no particle to wait for, so the callback has to come from within this call;
    // no frame runs before the check.
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(release->stops, 1);
    EXPECT_TRUE(ps->isStopped());
    EXPECT_EQ(ps->particleCount(), 0);

    ps->stopAction = ParticleSystemStopAction::Disable;
    ps->Play();
    engine.RunFrames(30, 0.1f);  // the 2 s duration, then the last particle dies
    EXPECT_FALSE(ps->sceneObject()->activeSelf());
    // Still 1, because only the currently chosen stop action is carried out.
    EXPECT_EQ(release->stops, 1);
    // Has to be set before the activation that acts on it.
    ps->playOnAwake = true;
    ps->sceneObject()->SetActive(true);  // play on activation, as a pool's reuse does
    EXPECT_TRUE(ps->isPlaying());
}

// Only the parent is ever told to play or stop; the child follows because its transform hangs
// below the parent's. Passing false to Play leaves the children out.
TEST_F(ParticleSystemTest, ChildSystemsPlayAndStopWithTheParent) {
    ParticleSystem* parent = MakeSystem("Root");
    ParticleSystem* child = MakeSystem("Child", parent->transform());
    child->bursts.push_back(ParticleBurst(0.0f, 3));
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    engine.Step(0.1f);
    EXPECT_EQ(child->particleCount(), 3);
    parent->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_TRUE(child->isStopped());
    EXPECT_EQ(child->particleCount(), 0);
    parent->Play(false);
    EXPECT_FALSE(child->isPlaying());
}

// Both systems live in one scene, so the step taken for B also ages A. That is why velocities are
// compared and not positions, and the 1 s lifetime keeps A's particles alive through the extra
// step.
TEST_F(ParticleSystemTest, TheSameSettingsGiveTheSameParticles) {
    auto run = [&](const char* name) {
        ParticleSystem* ps = MakeSystem(name);
        ps->bursts.push_back(ParticleBurst(0.0f, 5));
        // Makes the burst size random between 5 and 50, so equal counts also depend on the seed.
        ps->bursts.front().maxCount = 50;
        ps->randomSeed = 1234;
        ps->Play();
        engine.Step(0.1f);
        return ps;
    };
    ParticleSystem* a = run("A");
    ParticleSystem* b = run("B");
    // Has to be an ASSERT: the loop below indexes both lists by A's count.
    ASSERT_EQ(a->particleCount(), b->particleCount());
    EXPECT_GE(a->particleCount(), 5);
    EXPECT_LE(a->particleCount(), 50);
    for (int i = 0; i < a->particleCount(); ++i) EXPECT_EQ(a->particles()[i].velocity.x, b->particles()[i].velocity.x);
}

}  // namespace
}  // namespace engine
