#pragma once
// The plain purchasables: an asset form, a component form (the base of the hole skins) and
// the entity-module form saved inside its entity's record under "purchasable" (its module
// interface reaches the level record; as a plain component type it saves nothing).

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "framework/data/BasePurchaseble.h"
#include "framework/persistence/IEntityModule.h"

class PurchasableItemScriptable : public Tavik::Core::BasePurchasebleScriptable {
public:
    // A purchasable made at run time (not part of the packaged data), priced by `costFunction`.
    static std::unique_ptr<PurchasableItemScriptable> CreateForRuntime(const CurrencyReference& currency,
                                                                       const GrowthFunctionReference& costFunction,
                                                                       int maxLevel = 1);
};

class PurchasableItemComponent : public Tavik::Core::BasePurchasebleComponent {};

class PurchasableEntityModule : public PurchasableItemComponent, public Tavik::Core::IEntityModule {
public:
    Tavik::Core::Entity* owner() override { return _owner.Get(); }
    std::string saveKey() override { return "purchasable"; }
    void Initialize(Tavik::Core::Entity* entity) override;

private:
    engine::Ref<Tavik::Core::Entity> _owner;
};
