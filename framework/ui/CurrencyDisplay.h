#pragma once
// CurrencyDisplay: the quantity display of a currency: its text is the amount in the
// currency's format, and its model stack draws the currency's world model.

#include "engine/core/Ref.h"
#include "framework/ui/BaseQuantityDisplay.h"
#include "framework/data/Currency.h"
#include "framework/data/EntityCurrencyInventory.h"

namespace engine {
class UIText;
}

class CurrencyDisplay
    : public Tavik::Core::BaseQuantityDisplay<Currency, CurrencyReference, CurrencyQuantity, EntityCurrencyInventory> {
public:
    engine::Ref<engine::UIText> displayAmount;

    void Fields(engine::FieldVisitor& v) override;

    void SetDisplayAmount(double value) override;
    void SetTextColor(engine::Color color) override;
    void SetupModelStack() override;
};
