#pragma once
// StorePurchasingManager: the game's purchases facade. Screens ask it for a product's price
// text and to buy a product; results come back through the pending callback and the events.
// No store is connected: nothing starts a store purchase, so a purchase never finishes unless
// a store calls the Execute operations, which are where a store's results enter.
//
// A purchase result names its product: a success completes the pending purchase only when it
// is for that purchase's product; a success for another product (or with none pending) is
// reported as a restore. A failure only fails the pending purchase of its product.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"

namespace PurchasingManager {

enum class InAppType : std::int32_t { noAds = 0 };

inline std::span<const engine::EnumEntry> EnumNamesOf(InAppType) {
    static constexpr engine::EnumEntry names[] = {{"noAds", 0}};
    return names;
}

class StorePurchasingManager : public engine::Component {
public:
    static inline const std::map<InAppType, std::string> InAppTypeMap{{InAppType::noAds, "no ads"}};
    static inline const std::map<std::string, InAppType> InAppTypeReversed{{"no ads", InAppType::noAds}};

    static inline engine::Ref<StorePurchasingManager> instance;
    static inline std::function<void(bool)> OnPurchase;
    // The product of the pending purchase ("" when none is pending).
    static inline std::string pendingProduct;

    static inline engine::Event<> InitPurchasesSucceeded;
    static inline engine::Event<> InitPurchasesFailed;
    static inline engine::Event<> RestorePurchasesSucceeded;
    static inline engine::Event<> RestorePurchasesFailed;
    static inline engine::Event<const std::string&, const std::string&> PurchaseSucceeded;
    static inline engine::Event<const std::string&> PurchaseFailed;

    bool isInitialized = false;

    static std::int32_t totalPurchases();
    static void SetTotalPurchases(std::int32_t value);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

    void Init() { InitInApps(); }
    void InitInApps();
    static std::string GetProductPriceFromStore(InAppType type);
    static void BuyInapp(InAppType type, bool isConsumable, std::function<void(bool)> callback);
    static bool IsInappInited(const std::string& /*id*/) { return false; }
    static void RestorePurchases() {}

    static void ExecuteInitPurchasesSucceeded() { InitPurchasesSucceeded.Invoke(); }
    static void ExecuteInitPurchasesFailed() { InitPurchasesFailed.Invoke(); }
    static void ExecutePurchaseSucceeded(const std::string& id, const std::string& info) { PurchaseSucceeded.Invoke(id, info); }
    static void ExecutePurchaseFailed(const std::string& id) { PurchaseFailed.Invoke(id); }
    static void ExecuteRestorePurchasesSucceeded() { RestorePurchasesSucceeded.Invoke(); }
    static void ExecuteRestorePurchasesFailed() { RestorePurchasesFailed.Invoke(); }

    // Statics back to their start values (a new run in the same process, tests).
    static void ResetForNewRun();

private:
    void Unsubscribe();
    engine::Subscription initSucceeded_, initFailed_, purchaseSucceeded_, purchaseFailed_;
};

}  // namespace PurchasingManager
