#pragma once
// UIBundleDisplay: one in-app bundle on the bundle screen: its price (or "BOUGHT!"), and the
// buy button. A purchase goes through the purchases facade; on success the bundle is bought,
// may turn the ads off, gives its rewards at once and saves itself ({"bought": true}), so a
// bundle that is not consumable stays bought across runs. Without a store nothing completes a
// purchase, and the tile keeps showing the price.

#include <vector>

#include "engine/core/Ref.h"
#include "framework/persistence/Entity.h"
#include "game/meta/Reward.h"
#include "services/StorePurchasingManager.h"

namespace engine {
class UIText;
}

class UIBundleDisplay : public Tavik::Core::Entity {
public:
    engine::Ref<engine::UIText> costText;
    PurchasingManager::InAppType inAppType = PurchasingManager::InAppType::noAds;
    bool isConsumable = false;
    bool disablesAds = false;
    std::vector<Reward> rewards;
    bool bought = false;

    void OnEnabled() override;
    void OnClickBuy();

    engine::JsonNode SerializeJSON() override;
    void DeserializeJSON(const engine::JsonNode& data) override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void Refresh();
    void OnPurchaseResult(bool success);
};
