#pragma once
// UICurrencyDisplay: an on-screen label of one currency amount, either the local player's or
// a given inventory's. It shows the amount at once, or counts toward it by closing a fixed
// fraction of the gap each frame (so it slows as it nears the amount), when adding, when
// spending or both.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "framework/data/Currency.h"

namespace engine {
class UIText;
}

class EntityCurrencyInventory;

class UICurrencyDisplay : public engine::Component {
public:
    enum class NumberBehaviour { INSTANT = 0, COUNT_WHEN_ADDING = 1, COUNT_WHEN_SPENDING = 2, COUNT_BOTH = 3 };

    CurrencyReference currency;
    bool useLocalPlayer = true;
    // The inventory to follow when useLocalPlayer is false.
    engine::Ref<EntityCurrencyInventory> owner;
    NumberBehaviour numberBehaviour = NumberBehaviour::INSTANT;
    float countSpeed = 5.0f;
    // Every text label on this object and below it, taken at creation.
    std::vector<engine::Ref<engine::UIText>> text;
    double displayMoney = 0;
    double lastDisplayMoney = -1;

    void Fields(engine::FieldVisitor& v) override;

    // The followed quantity, looked up through its inventory each time so that it is never
    // reached after the inventory is gone; null until the start step found it.
    CurrencyQuantity* localCurrency() const;

    virtual void RefreshInstant();
    virtual void Refresh();
    virtual void Setup();

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
    void OnFrame() override;

private:
    engine::Ref<EntityCurrencyInventory> followed_;
    CurrencyQuantity* subscribedTo_ = nullptr;
    engine::Subscription subscription_;
};

std::span<const engine::EnumEntry> EnumNamesOf(UICurrencyDisplay::NumberBehaviour);
