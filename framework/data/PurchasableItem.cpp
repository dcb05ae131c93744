/*
 * Builds run-time purchasables priced by a growth function, and ties the entity-module form to its
 * entity.
 */
#include "framework/data/PurchasableItem.h"

#include "engine/types/Types.h"
#include "framework/persistence/Entity.h"

ENGINE_REGISTER(PurchasableItemScriptable, Tavik::Core::BasePurchasebleScriptable);
ENGINE_REGISTER(PurchasableItemComponent, Tavik::Core::BasePurchasebleComponent);
ENGINE_REGISTER(PurchasableEntityModule, PurchasableItemComponent, Tavik::Core::IEntityModule);

// The caller owns the returned item. Its level cap is setMaxLevel, where 0 or less means no
// maximum.
std::unique_ptr<PurchasableItemScriptable> PurchasableItemScriptable::CreateForRuntime(
    const CurrencyReference& currency, const GrowthFunctionReference& costFunction, int maxLevel) {
    auto item = std::make_unique<PurchasableItemScriptable>();
    item->currency = currency;
    item->costMode = CalculationMode::CALCULATED;
    item->costFunction = costFunction;
    item->setMaxLevel = maxLevel;
    return item;
}

// Until this runs, owner() returns null.
void PurchasableEntityModule::Initialize(Tavik::Core::Entity* entity) { _owner = entity; }
