/*
 * Keeps a health display in step with one Damageable by listening to its events. Each binding mode
 * ends in SetHealth, which drops the old subscriptions, adds new ones and refreshes once; from
 * then on onValueChanged drives Refresh and onDeath drives OnDeath.
 */
#include "world/characters/UIHealthBar.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"

ENGINE_REGISTER(UIHealthBar, engine::Component);

std::span<const engine::EnumEntry> EnumNamesOf(UIHealthBar::HealthMode) {
    static constexpr engine::EnumEntry names[] = {
        {"FIND_IN_PARENT", 0}, {"SET_MANUALLY", 1}, {"SET_BY_CODE", 2}};
    return names;
}

void UIHealthBar::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("mode", mode);
    v("hideWhenDead", hideWhenDead);
    v("health", health);
    v("slider", slider);
    v("healthNumber", healthNumber);
    v("maxHealthNumber", maxHealthNumber);
}

void UIHealthBar::Unbind() {
    // Without a module there is nothing to remove from, yet both handles are still cleared below.
    if (Tavik::Core::Damageable* previous = damageable.Get()) {
        previous->onValueChanged.Remove(refreshSubscription_);
        previous->onDeath.Remove(deathSubscription_);
    }
    refreshSubscription_ = {};
    deathSubscription_ = {};
    damageable.Reset();
}

void UIHealthBar::SetHealth(Tavik::Core::Damageable* module) {
    Unbind();
    damageable = module;
    if (module) {
        // Tied to the bar as well, so a bar destroyed without its OnDestroyed is never called.
        refreshSubscription_ = module->onValueChanged.Add(this, [this] { Refresh(); });
        deathSubscription_ = module->onDeath.Add(this, [this] { OnDeath(); });
    }
    Refresh();
}

void UIHealthBar::Refresh() {
    const Tavik::Core::Damageable* module = damageable.Get();
    // An unbound bar keeps the last values it showed.
    if (!module) return;
    if (engine::UIText* label = healthNumber.Get()) label->text = engine::ToString(module->health, "n0");
    if (engine::UIText* label = maxHealthNumber.Get())
        label->text = engine::ToString(module->maxHealth, "n0");
    if (engine::UISlider* bar = slider.Get()) {
        // A maximum of 0 shows as full and avoids the division; health 240 of 120 gives 2, clamped
        // to 1.
        const double fill = module->maxHealth == 0 ? 1.0 : module->health / module->maxHealth;
        bar->SetValue(static_cast<float>(std::clamp(fill, 0.0, 1.0)));
    }
}

void UIHealthBar::OnDeath() {
    // Nothing in this class activates the object again, so a later SetHealth alone leaves the bar
    // hidden.
    if (hideWhenDead) sceneObject()->SetActive(false);
}

void UIHealthBar::OnCreate() {
    if (mode == HealthMode::SET_MANUALLY && health) SetHealth(health.Get());
}

void UIHealthBar::OnStart() {
    if (mode != HealthMode::FIND_IN_PARENT) return;
    // Replaces the scene's reference even when nothing is found; a binding made earlier through
    // SetHealth then stays in place.
    health = sceneObject()->GetComponentInParent<Tavik::Core::Damageable>();
    if (health) SetHealth(health.Get());
}

void UIHealthBar::OnDestroyed() {
    Unbind();
}
