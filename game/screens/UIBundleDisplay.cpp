/*
 * Shows one bundle's price and sells it through the purchases manager. Enabling the tile refreshes
 * its label; a click starts a purchase whose result comes back through a callback, and a success
 * grants the rewards, saves and refreshes the label. The `bought` flag closes the tile only while
 * the bundle is not consumable.
 */
#include "game/screens/UIBundleDisplay.h"

#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "engine/ui/UIText.h"
#include "services/AdManager.h"

ENGINE_REGISTER(UIBundleDisplay, Tavik::Core::Entity);

ENGINE_METHOD(UIBundleDisplay, OnClickBuy);

using PurchasingManager::StorePurchasingManager;

void UIBundleDisplay::OnEnabled() {
    if (!StorePurchasingManager::instance)
        engine::Debug::LogError("UIBundleDisplay: place the purchases manager (StorePurchasingManager) in the scene");
    Refresh();
}

void UIBundleDisplay::Refresh() {
    engine::UIText* text = costText.Get();
    if (!text) return;
    if (bought && !isConsumable) {
        text->text = "BOUGHT!";
    } else if (StorePurchasingManager::instance) {
        // A consumable reaches this line even after a purchase, so its label stays a price and it
        // can be bought again.
        text->text = "BUY " + StorePurchasingManager::GetProductPriceFromStore(inAppType);
    }
}

void UIBundleDisplay::OnClickBuy() {
    if (bought && !isConsumable) return;
    // The result may arrive after the tile is gone, so the callback holds a Ref and tests it
    // before the call.
    engine::Ref<UIBundleDisplay> self(this);
    StorePurchasingManager::BuyInapp(inAppType, isConsumable, [self](bool success) {
        if (self) self->OnPurchaseResult(success);
    });
}

void UIBundleDisplay::OnPurchaseResult(bool success) {
    if (!success) return;
    // The flag must be set before Save and Refresh, since both read it.
    bought = true;
    if (disablesAds) Tavik::Ads::AdManager::SetAdsDisabled(1);
    for (Reward& reward : rewards) reward.GiveInstant();
    Save();
    Refresh();
}

engine::JsonNode UIBundleDisplay::SerializeJSON() {
    engine::JsonNode record = engine::JsonNode::object();
    record["bought"] = bought;
    return record;
}

// A record without a boolean "bought" leaves the flag as it is.
void UIBundleDisplay::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_object()) return;
    const auto it = data.find("bought");
    if (it != data.end() && it->is_boolean()) bought = it->get<bool>();
}

void UIBundleDisplay::Fields(engine::FieldVisitor& v) {
    Entity::Fields(v);
    v("costText", costText);
    v("inAppType", inAppType);
    v("isConsumable", isConsumable);
    v("disablesAds", disablesAds);
    v("rewards", rewards);
    v("bought", bought);
}
