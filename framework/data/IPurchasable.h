#pragma once
// IPurchasable: what the purchase button reads and does with anything bought in levels with
// an in-game currency (an upgrade, a hole skin, a production upgrade, an upgradable skill).
// Level 0 means not bought; each purchase raises the level by one.

#include "engine/core/Event.h"

class CurrencyReference;

class IPurchasable {
public:
    virtual ~IPurchasable() = default;

    // Raised after every level change; subscribe and unsubscribe through it (Add with an
    // owner, or Remove).
    virtual engine::Event<>& levelChanged() = 0;
    virtual void RaiseOnLevelChanged() = 0;
    virtual const CurrencyReference& purchaseCurrency() const = 0;
    virtual bool isPurchased() const = 0;
    virtual bool isMaxLevel() const = 0;
    virtual int currentLevel() const = 0;
    // 0 or less: no maximum.
    virtual int maxLevel() const = 0;
    // The price of the next level from the current one.
    virtual double purchaseCost() const = 0;
    // Not at the maximum level; whether the player can afford it is a separate question.
    virtual bool canBuyPurchasebleItem() const = 0;
    virtual bool canOfferRVPurchasebleItem() const = 0;
    // One level up without payment: the caller has already paid.
    virtual void BuyPurchaseableItem() = 0;
};
