/*
 * Polls an upgrade button each late frame and redraws its label and arrows from the item's present
 * state, so changes in money, level or video need no events. The button is looked up once, on the
 * same object, in OnCreate.
 */
#include "game/screens/DisableOnInActive.h"

#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/data/IPurchasable.h"

ENGINE_REGISTER(DisableOnInActive, engine::Component);

void DisableOnInActive::OnCreate() {
    self = GetComponent<UIPurchaseableButton>();
    if (self) adVariant = self->adVariant;
}

void DisableOnInActive::OnLateFrame() {
    UIPurchaseableButton* button = self.Get();
    // With no button or item the label keeps its text and the arrows are hidden.
    IPurchasable* item = button ? button->purchasable() : nullptr;
    // Levels are stored from zero, so a stored 4 reads "LVL. 5".
    if (upgradeButtonText && item)
        upgradeButtonText->text = upgradeButtonPrefix + " LVL. " + std::to_string(item->currentLevel() + 1);
    const bool shown = !ShouldHideArrow();
    for (const engine::Ref<engine::UIImage>& arrow : arrows)
        if (arrow) arrow->SetEnabled(shown);
}

bool DisableOnInActive::ShouldHideArrow() const {
    UIPurchaseableButton* button = self.Get();
    IPurchasable* item = button ? button->purchasable() : nullptr;
    if (!item) return true;
    const CurrencyQuantity* money = item->purchaseCurrency().onLocalPlayer();
    // Enough money settles it; the video object's active state matters only when the player is
    // short.
    if (money && money->CanAfford(item->purchaseCost())) return false;
    const engine::SceneObject* video = button->rvSetup.baseObject.Get();
    return !video || !video->activeSelf();
}

void DisableOnInActive::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("adVariant", adVariant);
    v("upgradeButtonText", upgradeButtonText);
    v("arrows", arrows);
    v("upgradeButtonPrefix", upgradeButtonPrefix);
}
