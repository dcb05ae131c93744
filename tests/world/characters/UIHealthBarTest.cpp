// The health bar: binding by mode, the labels in the current culture, the fill with a zero
// maximum, hiding on death, and rebinding.

#include <gtest/gtest.h>

#include "engine/text/Culture.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/UIHealthBar.h"

namespace worldtest {
namespace {

using Tavik::Core::Damageable;

class UIHealthBarTest : public CharacterFixture {
protected:
    // A bar with a slider and both labels under `parent`, its mode set before its creation.
    UIHealthBar* MakeBar(engine::SceneObject* parent, UIHealthBar::HealthMode mode,
                         Damageable* manual = nullptr) {
        engine::SceneObject* object =
            engine::SceneObject::Create("Bar", parent ? parent->transform() : nullptr);
        object->SetActive(false);
        auto* bar = object->AddComponent<UIHealthBar>();
        bar->mode = mode;
        bar->hideWhenDead = true;
        bar->health = manual;
        bar->slider = object->AddComponent<engine::UISlider>();
        bar->healthNumber =
            engine::SceneObject::Create("Health", object->transform())->AddComponent<engine::UIText>();
        bar->maxHealthNumber =
            engine::SceneObject::Create("Max", object->transform())->AddComponent<engine::UIText>();
        object->SetActive(true);
        return bar;
    }
};

TEST_F(UIHealthBarTest, FoundInItsParentItFollowsHealthInTheCurrentCultureAndHidesOnDeath) {
    engine::ScopedCulture german(*engine::Culture::Find("de-DE"));
    auto* boss = Make<GameCharacter>("boss", [](GameCharacter& c) { c.baseHealth = 12000; });
    UIHealthBar* bar = MakeBar(boss->sceneObject(), UIHealthBar::HealthMode::FIND_IN_PARENT);
    EXPECT_FALSE(bar->damageable);  // bound at start
    Frames(1);
    ASSERT_EQ(bar->damageable.Get(), boss->health());
    boss->health()->TakeDamage(2500.4);
    EXPECT_EQ(bar->healthNumber->text, "9.500");
    EXPECT_EQ(bar->maxHealthNumber->text, "12.000");
    EXPECT_NEAR(bar->slider->value(), 9499.6f / 12000.0f, 1e-6f);
    boss->health()->TakeDamage(1e6);
    EXPECT_FALSE(bar->sceneObject()->activeSelf());
}

TEST_F(UIHealthBarTest, ManualBindsAtCreationCodeOnlyBySetHealthAndAZeroMaximumShowsFull) {
    Damageable* first = engine::SceneObject::Create("A")->AddComponent<Damageable>();
    Damageable* second = engine::SceneObject::Create("B")->AddComponent<Damageable>();
    first->SetMaxHealth(0);
    UIHealthBar* manual = MakeBar(nullptr, UIHealthBar::HealthMode::SET_MANUALLY, first);
    EXPECT_EQ(manual->damageable.Get(), first);
    EXPECT_EQ(manual->slider->value(), 1.0f);

    UIHealthBar* byCode = MakeBar(nullptr, UIHealthBar::HealthMode::SET_BY_CODE, first);
    Frames(1);
    EXPECT_FALSE(byCode->damageable);
    byCode->SetHealth(first);
    byCode->SetHealth(second);  // the first one no longer reaches it
    second->SetMaxHealth(40);
    first->SetMaxHealth(70);
    EXPECT_EQ(byCode->maxHealthNumber->text, "40");
    engine::DestroyImmediate(byCode->sceneObject());
    second->SetMaxHealth(10);  // a destroyed bar is not called
    EXPECT_EQ(second->onValueChanged.Count(), 0u);
}

}  // namespace
}  // namespace worldtest
