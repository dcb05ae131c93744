// UIHoleSizeProgress: a growth step every tenth of the level plus one object, the fill between
// steps, the size value with the size upgrade, and the big-level multipliers from the curves.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UIImage.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObjectGroup.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/screens/UIHoleSizeProgress.h"
#include "tests/support/EngineFixture.h"

namespace {

// Feeds swallowed objects one by one to a meter wired to a real image, then compares the fill, the
// step counters and the values derived from them with hand-worked numbers. The constructor builds
// a one-level database and a meter, Board sets the object count that decides the step length, and
// OnReset starts a count afresh. The step level, the level-up event and the current object group
// are static, so the destructor puts them back for the next test.
class UIHoleSizeProgressTest : public engine::testing::EngineFixture {
protected:
    UIHoleSizeProgressTest() {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        GameEvents::onHoleLevelUp.Clear();
        // The handler captures this fixture, so the destructor must clear the event before the
        // fixture is gone.
        GameEvents::onHoleLevelUp.Add([this] { ++levelUps; });
        engine::SceneObject* levels = engine::SceneObject::Create("Levels");
        database = levels->AddComponent<LevelDatabase>();
        level = engine::SceneObject::Create("Level")->AddComponent<Level>();
        database->list.emplace_back(level);
        engine::SceneObject* meterObject = engine::SceneObject::Create("Meter");
        fill = meterObject->AddComponent<engine::UIImage>();
        // The object stays inactive until fill is assigned, so the meter is never active without
        // its image.
        meterObject->SetActive(false);
        meter = meterObject->AddComponent<UIHoleSizeProgress>();
        meter->fill = fill;
        meterObject->SetActive(true);
        meter->OnReset();
    }
    ~UIHoleSizeProgressTest() override {
        GameEvents::onHoleLevelUp.Clear();
        GameManager::currentObjectGroupInstance.reset();
        UIHoleSizeProgress::level = 0;
    }

    // Only the size of the group matters here: the entries are default elements, not real scene
    // objects.
    void Board(int total) {
        auto group = std::make_shared<GenericObjectGroup>();
        group->spawnedObjects.resize(static_cast<std::size_t>(total));
        GameManager::currentObjectGroupInstance = group;
    }

    LevelDatabase* database = nullptr;
    Level* level = nullptr;
    engine::UIImage* fill = nullptr;
    UIHoleSizeProgress* meter = nullptr;
    int levelUps = 0;
};

TEST_F(UIHoleSizeProgressTest, TheHoleGrowsEveryTenthOfTheLevelPlusOne) {
    struct Case {
        int total, perStep, steps;
    };
    // The step length is total / 10 + 1 in whole numbers, and the steps are total / perStep: 100
    // gives 11 and 9, 25 gives 3 and 8, 9 gives 1 and 9. Objects left over after the last full
    // step only move the fill.
    for (const Case c : {Case{100, 11, 9}, Case{25, 3, 8}, Case{9, 1, 9}}) {
        Board(c.total);
        meter->OnReset();
        // The event counter adds up across cases, unlike the meter's own level, so it is zeroed by
        // hand.
        levelUps = 0;
        for (int i = 1; i <= c.total; ++i) {
            meter->UpdateProgress(nullptr);
            // The fill drops to 0 on the object that completes a step instead of showing 1: of 11,
            // object 10 gives 10/11 and object 11 gives 0. With a step of one object it stays at 0
            // throughout.
            const int progress = i % c.perStep;
            EXPECT_FLOAT_EQ(fill->fillAmount(), static_cast<float>(progress) / static_cast<float>(c.perStep))
                << c.total << " objects, object " << i;
        }
        EXPECT_EQ(levelUps, c.steps) << c.total;
        EXPECT_EQ(UIHoleSizeProgress::level, c.steps) << c.total;
        // The chunk counts from 1, so it is one ahead of the steps taken.
        EXPECT_EQ(meter->chunk, c.steps + 1) << c.total;
    }
}

TEST_F(UIHoleSizeProgressTest, TheSizeValueCountsTheSizeUpgradeAsSteps) {
    engine::SceneObject* managerObject = engine::SceneObject::Create("Manager");
    auto* manager = managerObject->AddComponent<GameManager>();
    auto upgrade = std::make_unique<Upgrade>();
    upgrade->affectMode = Upgrade::CalculationMode::PRESET_VALUES;
    // Indexed by upgrade level: level 0 adds no steps, level 1 adds two. Each step is worth 0.1,
    // so level 1 gives 0.2, and three steps grown in the round make it (3 + 2) x 0.1 = 0.5.
    upgrade->presetAffects = {0, 2};
    upgrade->costMode = Upgrade::CalculationMode::PRESET_VALUES;
    upgrade->presetCosts = {10};
    manager->sizeUpgrade = upgrade.get();
    EXPECT_FLOAT_EQ(UIHoleSizeProgress::sizeDelta(), 0.0f);
    upgrade->SetLevel(1);
    EXPECT_FLOAT_EQ(UIHoleSizeProgress::sizeDelta(), 0.2f);
    UIHoleSizeProgress::level = 3;
    EXPECT_FLOAT_EQ(UIHoleSizeProgress::sizeDelta(), 0.5f);
    // The manager holds a plain pointer and outlives the local upgrade, so the pointer is dropped
    // before the upgrade is destroyed.
    manager->sizeUpgrade = nullptr;
}

TEST_F(UIHoleSizeProgressTest, BigLevelMultipliersStartAtTheFourthAndFifthStep) {
    level->usesScaleExpo = true;
    level->scaleExoCurve = FloatCurve::Linear({{5, 1.2f}, {10, 1.8f}});
    level->cameraScaleCurve = FloatCurve::Linear({{5, 62}, {10, 70}});
    struct Case {
        int chunk;
        float scale, speed, fov;
    };
    // Chunk 6 lies a fifth of the way from key 5 to key 10: scale 1.2 + 0.6 / 5 = 1.32, view 62 +
    // 8 / 5 = 63.6. Speed is 1 + scale / 9, but only from chunk 6 on; at chunk 5 it is still 1
    // although the scale is already 1.2.
    const Case cases[] = {{4, 1.0f, 1.0f, -1000.0f},
                          {5, 1.2f, 1.0f, 62.0f},
                          {6, 1.32f, 1.0f + 1.32f / 9.0f, 63.6f},
                          {10, 1.8f, 1.2f, 70.0f}};
    for (const Case& c : cases) {
        meter->chunk = c.chunk;
        EXPECT_NEAR(UIHoleSizeProgress::scaleMultipler(), c.scale, 1e-5f) << c.chunk;
        EXPECT_NEAR(UIHoleSizeProgress::speedMultipler(), c.speed, 1e-5f) << c.chunk;
        EXPECT_NEAR(UIHoleSizeProgress::scaledFOV(), c.fov, 1e-4f) << c.chunk;
    }
    // The curves stay set, and at chunk 8 would give a scale of 1.56, so the flag alone must bring
    // both multipliers back to 1.
    level->usesScaleExpo = false;
    meter->chunk = 8;
    EXPECT_FLOAT_EQ(UIHoleSizeProgress::scaleMultipler(), 1.0f);
    EXPECT_FLOAT_EQ(UIHoleSizeProgress::speedMultipler(), 1.0f);
}

}  // namespace
