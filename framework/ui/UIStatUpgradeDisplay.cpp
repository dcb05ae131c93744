#include "framework/ui/UIStatUpgradeDisplay.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(UIStatUpgradeDisplay, engine::Component);

void UIStatUpgradeDisplay::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("upgrade", upgrade);
    v("affect", affect);
}

void UIStatUpgradeDisplay::OnEnabled() {
    if (StatUpgradeScriptable* current = upgrade.Get()) {
        // Tied to this display, so a display destroyed while subscribed is never called.
        subscription_ = current->onLevelChanged.Add(this, [this] { Refresh(); });
        subscribedUpgrade_ = current;
    }
    Refresh();
}

void UIStatUpgradeDisplay::OnDisabled() {
    // Removed from the upgrade it was made on, which may no longer be the shown one.
    if (StatUpgradeScriptable* subscribed = subscribedUpgrade_.Get()) subscribed->onLevelChanged.Remove(subscription_);
    subscribedUpgrade_ = nullptr;
    subscription_ = {};
}

void UIStatUpgradeDisplay::Refresh() {
    engine::UIText* text = affect.Get();
    if (!text) return;
    StatUpgradeScriptable* current = upgrade.Get();
    text->text = current ? current->stats().GetCompleteAffectString() : std::string();
}

void UIStatUpgradeDisplay::SetUpgrade(StatUpgradeScriptable* value) {
    upgrade = value;
    Refresh();
}
