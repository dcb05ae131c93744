/*
 * Checks how an upgrade turns its level into an affect, a price and display text, and how a change
 * of level travels on to stats, saved data and UI text. Values come either from preset lists
 * indexed by level or from a linear growth function. Writing the level directly does not refresh
 * the stats; they are recalculated when the level-changed event is raised, which LevelUp,
 * SetLevelBoost, RaiseOnLevelChanged and loading through a module do. The fixture supplies one
 * stat, whose type string is both the key for reading stat values and the key a module saves
 * under.
 */
#include "framework/data/Upgrade.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UIText.h"
#include "framework/data/StatDatabase.h"
#include "framework/data/StatUpgrade.h"
#include "framework/data/StatUpgradeModule.h"
#include "framework/ui/UIStatUpgradeDisplay.h"
#include "framework/persistence/Entity.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::JsonNode;
using Mode = Tavik::Core::BasePurchasebleScriptable::CalculationMode;

class UpgradeTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        // The store lives in memory and is replaced before each test, so nothing written to it
        // carries over to the next one.
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        auto* database = engine::SceneObject::Create("StatDatabase")->AddComponent<Tavik::Components::StatDatabase>();
        health = std::make_unique<Stat>();
        health->type = "health";
        // The database gets a raw pointer; the fixture's unique_ptr remains the owner.
        database->list.emplace_back(health.get());
    }

    std::unique_ptr<Stat> health;
    LinearGrowthFunction linear;
};

// A preset list caps the level at its own length, and with two lists the shorter wins: 3 costs and
// 2 affects give 2. The set maximum of 7 counts only when neither list is in use.
TEST_F(UpgradeTest, MaximumLevelFollowsWhicheverListsArePreset) {
    const struct Case {
        const char* name;
        Mode costs;
        Mode affects;
        int expected;
    } cases[] = {
        {"costs preset", Mode::PRESET_VALUES, Mode::CALCULATED, 3},
        {"affects preset", Mode::CALCULATED, Mode::PRESET_VALUES, 2},
        {"both preset: the shorter", Mode::PRESET_VALUES, Mode::PRESET_VALUES, 2},
        {"neither: the set maximum", Mode::CALCULATED, Mode::CALCULATED, 7},
    };
    for (const Case& c : cases) {
        Upgrade upgrade;
        upgrade.costMode = c.costs;
        upgrade.affectMode = c.affects;
        upgrade.presetCosts = {10, 20, 30};
        upgrade.presetAffects = {5, 10};
        upgrade.setMaxLevel = 7;
        EXPECT_EQ(upgrade.maxLevel(), c.expected) << c.name;
        EXPECT_EQ(upgrade.hasPresetValue(), c.costs == Mode::PRESET_VALUES || c.affects == Mode::PRESET_VALUES) << c.name;
    }
}

TEST_F(UpgradeTest, AffectsAtLevels) {
    Upgrade preset;
    preset.affectMode = Mode::PRESET_VALUES;
    preset.presetAffects = {5, 10};
    // Level 2 lies past the end of the two-entry list and yields 0 instead of repeating the last
    // value.
    const double expected[] = {5, 10, 0};
    for (int level = 0; level < 3; ++level) {
        preset.level(level);
        EXPECT_EQ(preset.GetAffect(), expected[level]) << level;
    }

    Upgrade curve;
    // The linear curve is first coefficient + second * index. Level 1, boost 2 and offset 1 make
    // index 4, so the affect is 10 + 5 * 4 = 30 and the next one 35. The price uses level 1 alone:
    // 100 + 100 * 1 = 200. The unlock text uses index 0 plus the offset: 10 + 5 = 15.
    curve.affectFunction = GrowthFunctionReference(&linear, {10, 5});
    curve.affectLevelOffset = 1;
    curve.costFunction = GrowthFunctionReference(&linear, {100, 100});
    curve.level(1);
    curve.levelBoost(2);
    // The boost moves the affect only: affect index 3 (+1 offset), price index 1.
    EXPECT_EQ(curve.affectLevel(), 3);
    EXPECT_EQ(curve.GetAffect(), 30.0);
    EXPECT_EQ(curve.GetNextAffect(), 35.0);
    EXPECT_EQ(curve.purchaseCost(), 200.0);
    EXPECT_DOUBLE_EQ(curve.GetAffectAsPercentage(), 0.3);
    EXPECT_DOUBLE_EQ(curve.GetNextAffectAsPercentage(), 0.35);
    EXPECT_EQ(curve.unlockAffect(), "+15%");  // raw index 0, no boost
    EXPECT_EQ(Upgrade().GetAffect(), 0.0);    // no curve
}

// The affect is printed unrounded, so 1.004f shows its float error once widened to double. The
// difference is rounded: 0.002 becomes 0, while 2.5 keeps its decimal. A falling value brings its
// own minus sign, as in 1 - 3 = -2.
TEST_F(UpgradeTest, AffectTexts) {
    const struct Case {
        float now;
        float next;
        const char* prefix;
        const char* suffix;
        const char* affect;
        const char* difference;
    } cases[] = {
        {10, 12.5f, "+", "%", "+10%", "+2.5%"},
        {1.004f, 1.006f, "+", "%", "+1.00399994850159%", "+0%"},
        {3, 1, "", "x", "3x", "-2x"},
    };
    for (const Case& c : cases) {
        Upgrade upgrade;
        upgrade.affectMode = Mode::PRESET_VALUES;
        upgrade.presetAffects = {c.now, c.next};
        upgrade.affectPrefix = c.prefix;
        upgrade.affectSuffix = c.suffix;
        EXPECT_EQ(upgrade.GetAffectString(), c.affect);
        EXPECT_EQ(upgrade.GetNextAffectDifferenceString(), c.difference) << c.affect;
    }
}

TEST_F(UpgradeTest, StatUpgradeRefreshesItsStatsBeforeSubscribers) {
    StatUpgradeScriptable upgrade;
    upgrade.statToModify = health.get();
    upgrade.affectMode = Mode::PRESET_VALUES;
    upgrade.presetAffects = {0, 15};

    std::vector<double> seen;
    // Reads the stats from inside the event, so the recorded values prove that the upgrade has
    // already refreshed them by the time subscribers run.
    upgrade.onLevelChanged.Add([&] { seen.push_back(upgrade.stats().GetStatValue("health")); });
    int statEvents = 0;
    upgrade.stats().onCollectionChanged.Add([&] { ++statEvents; });

    upgrade.SetLevelBoost(0);  // raises even though nothing changed
    // The affect at level 0 is 0, which adds no stat entry, yet the refresh still raises the
    // collection event once.
    EXPECT_EQ(upgrade.stats().Count(), 0);
    EXPECT_EQ(statEvents, 1);

    upgrade.LevelUp();
    EXPECT_EQ(seen, (std::vector<double>{0, 15}));
    EXPECT_EQ(upgrade.GetAffectString(), "+15%");
    EXPECT_EQ(upgrade.stats().GetStatValue("health"), 15.0);
    EXPECT_EQ(statEvents, 2);

    // Setting the level field alone leaves the stats as they were.
    upgrade.level(0);
    EXPECT_EQ(upgrade.stats().GetStatValue("health"), 15.0);
}

TEST_F(UpgradeTest, StatUpgradeWithoutAStatShowsNothing) {
    // The affect curve is valid, so the empty texts come from the missing stat alone.
    auto upgrade = StatUpgradeScriptable::CreateCalculatedUpgrade(CurrencyReference("money"), {},
                                                                  GrowthFunctionReference(&linear, {1, 1}));
    EXPECT_EQ(upgrade->GetAffectString(), "");
    EXPECT_EQ(upgrade->GetNextAffectDifferenceString(), "");
    // Capturing starts after the text queries, so the single error belongs to the raise that
    // follows.
    engine::LogCapture log;
    upgrade->RaiseOnLevelChanged();
    EXPECT_EQ(upgrade->stats().Count(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "no stat to modify"), 1);
}

TEST_F(UpgradeTest, ModuleSavesUnderTheStatIdAndRaisesAfterLoading) {
    auto* entity = engine::SceneObject::Create("Hero")->AddComponent<Tavik::Core::Entity>();
    auto* upgrade = entity->sceneObject()->AddComponent<StatUpgradeComponent>();
    upgrade->statToModify = health.get();
    upgrade->affectFunction = GrowthFunctionReference(&linear, {0, 10});
    auto* module = entity->sceneObject()->AddComponent<StatUpgradeModule>();
    module->upgradeSource = StatUpgradeModule::UpgradeClass::COMPONENT;
    module->statUpgradeComponent = upgrade;
    // The entity saves the modules initialised with it, each under its save key, which gives the
    // nested JSON checked below.
    entity->InitializeModule(module);
    int events = 0;
    upgrade->onLevelChanged.Add([&] { ++events; });

    EXPECT_EQ(module->saveKey(), "health");
    // Loading sets level 2 and then raises the event once, so the stat is already 0 + 10 * 2 = 20
    // without a further call.
    module->DeserializeJSON(JsonNode::parse(R"({"level":2})"));
    EXPECT_EQ(upgrade->level(), 2);
    EXPECT_EQ(upgrade->stats().GetStatValue("health"), 20.0);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(entity->SerializeJSON().dump(), R"({"health":{"level":2}})");

    // A module whose chosen field is empty saves and loads nothing.
    StatUpgradeModule* empty = entity->sceneObject()->AddComponent<StatUpgradeModule>();
    empty->upgradeSource = StatUpgradeModule::UpgradeClass::INTERFACE;
    EXPECT_EQ(empty->saveKey(), "");
    EXPECT_EQ(empty->SerializeJSON().dump(), "{}");
    empty->DeserializeJSON(JsonNode::parse(R"({"level":9})"));
}

TEST_F(UpgradeTest, DisplayFollowsTheUpgradeWhileEnabled) {
    StatUpgradeScriptable upgrade;
    upgrade.statToModify = health.get();
    upgrade.affectMode = Mode::PRESET_VALUES;
    upgrade.presetAffects = {5, 10};
    // Fills the stats for level 0 by hand, since assigning the fields raises nothing.
    upgrade.RaiseOnLevelChanged();

    engine::SceneObject* object = engine::SceneObject::Create("Display");
    auto* text = object->AddComponent<engine::UIText>();
    // The object stays inactive until the display's fields are set, so that enabling it finds both
    // the text and the upgrade.
    object->SetActive(false);
    auto* display = object->AddComponent<UIStatUpgradeDisplay>();
    display->affect = text;
    display->upgrade = &upgrade;
    object->SetActive(true);
    EXPECT_EQ(text->text, "+5%\n");

    upgrade.LevelUp();
    EXPECT_EQ(text->text, "+10%\n");

    // Disabling removes the subscription, so the change to level 0 leaves the old text standing.
    display->SetEnabled(false);
    upgrade.SetLevel(0);
    EXPECT_EQ(text->text, "+10%\n");
    EXPECT_EQ(upgrade.onLevelChanged.Count(), 0u);

    // Clearing the upgrade empties the text even while the display is disabled. It also drops the
    // pointer to a local that dies before the scene object does.
    display->SetUpgrade(nullptr);
    EXPECT_EQ(text->text, "");
}

}  // namespace
