/*
 * Keeps at most one pending purchase, as a callback and a product name, and settles it when a
 * matching result event arrives. BuyInapp() only records the request; the handlers added by
 * InitInApps() compare each result's product with it and call back. The pending state and the
 * events are static, while the subscriptions belong to the component and are dropped when it is
 * destroyed.
 */
#include "services/StorePurchasingManager.h"

#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"
#include "framework/ui/BaseUISettingsScreen.h"

ENGINE_REGISTER(PurchasingManager::StorePurchasingManager, engine::Component);

namespace PurchasingManager {

std::int32_t StorePurchasingManager::totalPurchases() { return engine::PreferenceStore::Current().GetInt("totalPurchases", 0); }

void StorePurchasingManager::SetTotalPurchases(std::int32_t value) {
    engine::PreferenceStore::Current().SetInt("totalPurchases", value);
}

void StorePurchasingManager::OnCreate() {
    instance = engine::Ref<StorePurchasingManager>(this);
    // The handler captures nothing, so it stays callable after this component is destroyed.
    Tavik::UI::BaseUISettingsScreen::restorePurchasesHandler = [] { RestorePurchases(); };
}

void StorePurchasingManager::OnStart() {
    instance = engine::Ref<StorePurchasingManager>(this);
    InitInApps();
}

void StorePurchasingManager::OnDestroyed() {
    Unsubscribe();
    if (instance.Get() == this) instance = engine::Ref<StorePurchasingManager>();
}

void StorePurchasingManager::Unsubscribe() {
    InitPurchasesSucceeded.Remove(initSucceeded_);
    InitPurchasesFailed.Remove(initFailed_);
    PurchaseSucceeded.Remove(purchaseSucceeded_);
    PurchaseFailed.Remove(purchaseFailed_);
}

void StorePurchasingManager::InitInApps() {
    // InitInApps() can run more than once, through OnStart() or Init(); without this, one result
    // would be handled by several subscriptions.
    Unsubscribe();
    initSucceeded_ = InitPurchasesSucceeded.Add(this, [this] { isInitialized = true; });
    initFailed_ = InitPurchasesFailed.Add(this, [this] { isInitialized = false; });
    purchaseSucceeded_ = PurchaseSucceeded.Add(this, [](const std::string& id, const std::string&) {
        if (!OnPurchase || id != pendingProduct) {
            RestorePurchasesSucceeded.Invoke();
            return;
        }
        // The pending state is emptied before the callback runs, so a callback that calls
        // BuyInapp() keeps its new request. The explicit null is needed because a moved-from
        // std::function has no guaranteed state.
        auto callback = std::move(OnPurchase);
        OnPurchase = nullptr;
        pendingProduct.clear();
        callback(true);
    });
    purchaseFailed_ = PurchaseFailed.Add(this, [](const std::string& id) {
        if (!OnPurchase || id != pendingProduct) return;
        auto callback = std::move(OnPurchase);
        OnPurchase = nullptr;
        pendingProduct.clear();
        callback(false);
    });
}

// Yields fixed text rather than a price; the choice depends only on whether the type is in
// InAppTypeMap.
std::string StorePurchasingManager::GetProductPriceFromStore(InAppType type) {
    return InAppTypeMap.count(type) ? "LOADING..." : "IAP Not Implemented...";
}

void StorePurchasingManager::BuyInapp(InAppType type, bool /*isConsumable*/, std::function<void(bool)> callback) {
    // A second request replaces the pending one, whose callback is then not called.
    OnPurchase = std::move(callback);
    auto it = InAppTypeMap.find(type);
    pendingProduct = it == InAppTypeMap.end() ? std::string() : it->second;
}

// Event subscriptions and the stored purchase count are not touched.
void StorePurchasingManager::ResetForNewRun() {
    instance = engine::Ref<StorePurchasingManager>();
    OnPurchase = nullptr;
    pendingProduct.clear();
}

}  // namespace PurchasingManager
