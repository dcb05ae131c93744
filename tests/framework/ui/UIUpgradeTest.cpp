/*
 * Checks that an upgrade panel fills its name, level and next-step texts when an upgrade is
 * attached, and updates them after the level-changed event. The upgrade uses preset costs and
 * affects, so the expected texts follow from the tables in the test.
 */
#include "framework/ui/UIUpgrade.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/loop/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UIText.h"
#include "framework/data/Upgrade.h"

namespace Tavik::UI {
namespace {

TEST(UIUpgradeTest, TheTextsFollowTheLevelAndTheNextAffect) {
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    engine::Engine engine{engine::ClockMode::Manual};
    Upgrade upgrade;
    upgrade.displayName = "Speed";
    upgrade.costMode = Tavik::Core::BasePurchasebleScriptable::CalculationMode::PRESET_VALUES;
    upgrade.presetCosts = {10, 20, 30, 40, 50};
    upgrade.affectMode = Tavik::Core::BasePurchasebleScriptable::CalculationMode::PRESET_VALUES;
    // Six affects against five costs: one for each level from 0 to 5, while a cost belongs to each
    // step between them.
    upgrade.presetAffects = {10.0f, 12.5f, 15.0f, 17.5f, 20.0f, 22.5f};

    engine::SceneObject* root = engine::SceneObject::Create("Panel");
    auto* panel = root->AddComponent<UIUpgrade>();
    auto* name = engine::SceneObject::Create("Name", root->transform())->AddComponent<engine::UIText>();
    auto* level = engine::SceneObject::Create("Level", root->transform())->AddComponent<engine::UIText>();
    auto* next = engine::SceneObject::Create("Next", root->transform())->AddComponent<engine::UIText>();
    panel->upgradeName = engine::Ref<engine::UIText>(name);
    panel->level = engine::Ref<engine::UIText>(level);
    panel->upgradeAffectNextLevel = engine::Ref<engine::UIText>(next);
    panel->SetUpgrade(&upgrade);

    EXPECT_EQ(name->text, "Speed");
    // Level 0 leaves the level text empty instead of showing a zero.
    EXPECT_EQ(level->text, "");
    // The gain from level 0 to 1: 12.5 - 10 = 2.5.
    EXPECT_EQ(next->text, "(++2.5%)");
    upgrade.level(4);
    upgrade.RaiseOnLevelChanged();
    EXPECT_EQ(level->text, "Level 4");
    upgrade.level(5);
    upgrade.RaiseOnLevelChanged();
    // Level 5 is the last index of the affects, so there is no next value to show.
    EXPECT_EQ(next->text, "");
}

}  // namespace
}  // namespace Tavik::UI
