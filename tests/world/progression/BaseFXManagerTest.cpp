// The effects manager: preparing and playing effects in each creation mode, floating texts
// and tracers on the played copies, and its registration with the framework.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"
#include "framework/animation/FrameworkEffects.h"
#include "tests/support/EngineFixture.h"
#include "world/progression/BaseFXManager.h"

namespace Tavik::Core {
namespace {

using Mode = BaseFXManager::CreationMode;

// Plays effects through a manager and checks what appears in the scene. MakeTemplate builds an
// inactive, short-lived particle object, and MakeManager assigns it while the manager is still
// inactive, so that activation prepares the effects with their settings in place. From then on
// template_ is the prepared object, and Play copies it, emits from it or takes a copy from a pool,
// depending on the creation mode. The tests play through the effect itself, the static Make calls
// or FrameworkEffects, and run frames where particles have to stop.
class BaseFXManagerTest : public engine::testing::LoggedEngineFixture {
protected:
    // A template with a root particle system (burst of 7) and a child system without a burst.
    engine::SceneObject* MakeTemplate(const char* name) {
        engine::SceneObject* root = engine::SceneObject::Create(name);
        auto* system = root->AddComponent<engine::ParticleSystem>();
        // The burst comes at time 0 and its particles live 0.2 s, with no looping and no steady
        // rate, so the root system is finished well within the 1.5 s that the tests run.
        system->bursts.push_back(engine::ParticleBurst(0, 7));
        system->loop = false;
        system->duration = 0.1f;
        system->startLifetime = 0.2f;
        system->rateOverTime = 0;
        engine::SceneObject::Create("Sparks", root->transform())->AddComponent<engine::ParticleSystem>()->rateOverTime = 0;
        // Kept inactive so that the template neither plays nor turns up in searches for active
        // objects.
        root->SetActive(false);
        return root;
    }
    // Creates the manager with its effects set as a scene would.
    template <class Configure>
    BaseFXManager* MakeManager(Configure configure) {
        engine::SceneObject* object = engine::SceneObject::Create("FX");
        // Adding the component to an inactive object delays its creation step; configure would
        // otherwise come after the effects had been prepared.
        object->SetActive(false);
        BaseFXManager* manager = object->AddComponent<BaseFXManager>();
        configure(*manager);
        object->SetActive(true);
        return manager;
    }

};

TEST_F(BaseFXManagerTest, InstantiatedPlaysAreIndependentCopiesThatGoWhenTheirParticlesStop) {
    BaseFXManager* manager = MakeManager([&](BaseFXManager& m) { m.hitParticle.template_ = MakeTemplate("Hit"); });
    engine::SceneObject* prepared = manager->hitParticle.template_.Get();
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared->transform()->parent(), manager->transform());

    // These references turn null when their objects are destroyed, which is how the last loop sees
    // that the copies have gone.
    engine::Ref<engine::SceneObject> copies[3];
    for (auto& copy : copies) copy = manager->hitParticle.Play({1, 2, 3});
    for (auto& copy : copies) {
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->activeSelf());
        EXPECT_EQ(copy->transform()->position(), engine::Vector3(1, 2, 3));
    }
    EXPECT_NE(copies[0].Get(), copies[1].Get());
    // Playing activates the copies and leaves the prepared object inactive, ready for the next
    // play.
    EXPECT_FALSE(prepared->activeSelf());
    // 30 frames of 0.05 s make 1.5 s, against at most about 0.3 s of root particles.
    engine.RunFrames(30, 0.05f);
    for (auto& copy : copies) EXPECT_FALSE(copy);
}

TEST_F(BaseFXManagerTest, CachedEmitPlaysTheFirstBurstCountOfEverySystem) {
    BaseFXManager* manager = MakeManager([&](BaseFXManager& m) {
        m.collectEndEffect.template_ = MakeTemplate("Collect");
        m.collectEndEffect.creationMode = Mode::CACHE_AND_EMIT;
    });
    // One amount for each particle system, root before child: 7 from the root's burst and 0 for
    // the child, which has none.
    const auto amounts = manager->collectEndEffect.emissionAmounts();
    ASSERT_EQ(amounts.size(), 2u);
    EXPECT_EQ(amounts[0], 7);
    EXPECT_EQ(amounts[1], 0);
    // The framework reaches it for landing items.
    FrameworkEffects::MakeCollectEndEffect({4, 0, 0});
    // In this mode the prepared object itself is moved to the position and emits, so position and
    // particle count are read from it and not from a copy.
    engine::SceneObject* cached = manager->collectEndEffect.template_.Get();
    EXPECT_EQ(cached->transform()->position(), engine::Vector3(4, 0, 0));
    EXPECT_EQ(cached->GetComponent<engine::ParticleSystem>()->particleCount(), 7);
    // There is no new object to hand out when the cached one emits, so Play returns null.
    EXPECT_EQ(BaseFXManager::instance()->collectEndEffect.Play({0, 0, 0}), nullptr);
}

TEST_F(BaseFXManagerTest, AnEffectWithoutATemplateReportsAtPreparationAndEveryPlay) {
    MakeManager([](BaseFXManager&) {});
    // One error for each of the manager's seven effects, as none was given a template; adding an
    // effect to the manager changes this number.
    EXPECT_EQ(log.Count(engine::LogType::Error, "WARNING: An FXManager effect was not initialized due to having no prefab set"), 7);
    // Two plays must log two errors: the report is repeated and not held back after the first.
    // With no template to name, the text says (NULL).
    BaseFXManager::MakeHitParticle({0, 0, 0});
    BaseFXManager::MakeHitParticle({0, 0, 0});
    EXPECT_EQ(log.Count(engine::LogType::Error,
                        "The effect (NULL) was not initialized! Remember to call Initialize() on your custom FX"),
              2);
}

TEST_F(BaseFXManagerTest, PooledEffectsAreFixedForThePoolAndReused) {
    BaseFXManager* manager = MakeManager([&](BaseFXManager& m) {
        m.meleeHitParticle.template_ = MakeTemplate("Melee");
        m.meleeHitParticle.creationMode = Mode::INSTANTIATE_POOLED;
        m.meleeHitParticle.poolSize = 2;
    });
    // The template has no stop callback, and a pool needs one to learn that a copy is free again.
    // The manager sets it and warns once, not once for each of the two copies.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "particles did not have a stop callback"), 1);
    EXPECT_EQ(manager->meleeHitParticle.template_->GetComponent<engine::ParticleSystem>()->stopAction,
              engine::ParticleSystemStopAction::Callback);
    ASSERT_EQ(manager->meleeHitParticle.pool().size(), 2u);
    engine::SceneObject* first = manager->meleeHitParticle.Play({0, 0, 0});
    engine::SceneObject* second = manager->meleeHitParticle.Play({0, 0, 0});
    EXPECT_NE(first, second);
    engine.RunFrames(30, 0.05f);  // both have stopped
    // Both copies are free by now, so the pool starts again with the first and does not grow
    // beyond its 2.
    EXPECT_EQ(manager->meleeHitParticle.Play({0, 0, 0}), first);
    EXPECT_EQ(manager->meleeHitParticle.pool().size(), 2u);
}

TEST_F(BaseFXManagerTest, FloatingTextsAndTracersDressTheirCopies) {
    BaseFXManager* manager = MakeManager([&](BaseFXManager& m) {
        engine::SceneObject* text = MakeTemplate("Text");
        engine::SceneObject::Create("Label", text->transform())->AddComponent<engine::UIText>();
        m.floatingText.template_ = text;
        engine::SceneObject* tracer = MakeTemplate("Tracer");
        tracer->AddComponent<engine::LineRenderer>();
        m.weaponTracer.template_ = tracer;
    });
    (void)manager;
    FrameworkEffects::MakeFloatingText({0, 1, 0}, "CRITICAL HIT", engine::Color(1, 0, 0, 1));
    auto labels = engine::FindObjectsOfType<engine::UIText>();
    ASSERT_EQ(labels.size(), 1u);  // the prepared copy is inactive and not found
    EXPECT_EQ(labels[0]->text, "CRITICAL HIT");
    EXPECT_EQ(labels[0]->color, engine::Color(1, 0, 0, 1));

    struct Case {
        engine::Vector3 direction;
        float length;
    };
    // The direction gives only the heading and the tracer is 100 long: (3, 4, 0) has length 5 and
    // ends at (61, 81, 1). A tiny direction is still stretched to 100, while a zero one has no
    // heading and leaves both points together.
    for (const Case& c : {Case{{3, 4, 0}, 100}, Case{{0, 0, 0}, 0}, Case{{0, 0, 0.001f}, 100}}) {
        BaseFXManager::MakeWeaponTracer({1, 1, 1}, c.direction, engine::Color(0, 0, 1, 1));
        auto lines = engine::FindObjectsOfType<engine::LineRenderer>();
        // Earlier tracers are still in the scene because no frame runs between the rows; the check
        // relies on the newest being listed last.
        engine::LineRenderer* line = lines.back();
        EXPECT_EQ(line->GetPosition(0), engine::Vector3(1, 1, 1));
        EXPECT_NEAR((line->GetPosition(1) - line->GetPosition(0)).magnitude(), c.length, 1e-3);
    }
}

}  // namespace
}  // namespace Tavik::Core
