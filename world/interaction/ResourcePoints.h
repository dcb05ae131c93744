#pragma once
// The resource points placed in scenes: collection and deposit points of currencies and of
// resources, and the sale point that buys resources for a currency.
//
// A resource point's display is any quantity display of the resource family.

#include <cstdint>

#include "framework/data/Currency.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/data/Resource.h"
#include "framework/ui/BaseQuantityDisplay.h"
#include "framework/ui/CurrencyDisplay.h"
#include "world/interaction/BaseCollectionPoint.h"
#include "world/interaction/BaseConversionPoint.h"
#include "world/interaction/BaseDepositPoint.h"

using ResourceQuantityDisplay =
    Tavik::Core::BaseQuantityDisplay<Resource, ResourceReference, ResourceQuantity, EntityResourceInventory>;

class CurrencyCollectionPoint
    : public Tavik::Core::BaseCollectionPoint<Currency, CurrencyReference, CurrencyQuantity, EntityCurrencyInventory,
                                              CurrencyDisplay> {
public:
    bool showAmountFloatingText = true;

    void Fields(engine::FieldVisitor& v) override;
    // The base's report, then the floating amount over the character.
    void OnCollect(GameCharacter* character, double amount) override;
};

class ResourceCollectionPoint
    : public Tavik::Core::BaseCollectionPoint<Resource, ResourceReference, ResourceQuantity, EntityResourceInventory,
                                              ResourceQuantityDisplay> {};

class CurrencyDepositPoint
    : public Tavik::Core::BaseDepositPoint<Currency, CurrencyReference, CurrencyQuantity, EntityCurrencyInventory,
                                           CurrencyDisplay> {};

class ResourceDepositPoint
    : public Tavik::Core::BaseDepositPoint<Resource, ResourceReference, ResourceQuantity, EntityResourceInventory,
                                           ResourceQuantityDisplay> {};

// One batch of resources pays one unit of `currency`, flying from the point to the character.
class ResourceSalePointRewardCurrency
    : public Tavik::Core::BaseConversionPoint<Resource, ResourceReference, ResourceQuantity, EntityResourceInventory,
                                              ResourceQuantityDisplay> {
public:
    CurrencyReference currency;
    bool showAmountFloatingText = true;

    void Fields(engine::FieldVisitor& v) override;
    // A character without a currency inventory cannot be paid.
    bool CanConvertFor(GameCharacter* character) override;
    void OnConvert(GameCharacter* character, ResourceReference resource, std::int32_t numPurchases) override;
};
