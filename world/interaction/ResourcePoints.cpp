/*
 * Registers the scene-placed collection, deposit and sale points, and adds floating amounts and
 * currency payment to what their bases do. A collection shows its amount right after the base has
 * handled it. A sale passes the payment to the character's currency inventory and shows the amount
 * only when the callback given to AddAmount runs. Both place the text through the same helper.
 */
#include "world/interaction/ResourcePoints.h"

#include "engine/types/Types.h"
#include "framework/animation/FrameworkEffects.h"

ENGINE_REGISTER(CurrencyCollectionPoint, Tavik::Core::DynamicInteractionEntity);
ENGINE_REGISTER(ResourceCollectionPoint, Tavik::Core::DynamicInteractionEntity);
ENGINE_REGISTER(CurrencyDepositPoint, Tavik::Core::DynamicInteractionEntity);
ENGINE_REGISTER(ResourceDepositPoint, Tavik::Core::DynamicInteractionEntity);
ENGINE_REGISTER(ResourceSalePointRewardCurrency, Tavik::Core::DynamicInteractionEntity);

namespace {

// Where a floating amount shows for a character: half a unit over its flight point.
engine::Vector3 FloatingTextPosition(GameCharacter* character) {
    engine::Transform* at = character->transferAnimationTransform();
    // Without a flight point the character's own position is used; a point at height 1.2 puts the
    // text at 1.7.
    return (at ? at->position() : character->transform()->position()) + engine::Vector3(0, 0.5f, 0);
}

}  // namespace

void CurrencyCollectionPoint::Fields(engine::FieldVisitor& v) {
    BaseCollectionPoint::Fields(v);
    v("showAmountFloatingText", showAmountFloatingText);
}

void CurrencyCollectionPoint::OnCollect(GameCharacter* character, double amount) {
    BaseCollectionPoint::OnCollect(character, amount);
    if (showAmountFloatingText && character) {
        FrameworkEffects::MakeFloatingText(FloatingTextPosition(character), reference, amount);
    }
}

void ResourceSalePointRewardCurrency::Fields(engine::FieldVisitor& v) {
    BaseConversionPoint::Fields(v);
    v("currency", currency);
    v("showAmountFloatingText", showAmountFloatingText);
}

bool ResourceSalePointRewardCurrency::CanConvertFor(GameCharacter* character) {
    return character && character->currencies;
}

void ResourceSalePointRewardCurrency::OnConvert(GameCharacter* character, ResourceReference /*resource*/,
                                                std::int32_t numPurchases) {
    EntityCurrencyInventory* wallet = character ? character->currencies.Get() : nullptr;
    if (!wallet) return;
    engine::Ref<GameCharacter> payee(character);
    engine::Ref<ResourceSalePointRewardCurrency> self(this);
    const CurrencyReference paid = currency;
    // Three batches pay 3 units. The callback may run after the point or the character is gone, so
    // it holds references and tests them, and it carries its own copy of the currency.
    wallet->AddAmount(currency, numPurchases, transform(), true, [self, payee, paid, numPurchases] {
        if (!self || !payee || !self->showAmountFloatingText) return;
        FrameworkEffects::MakeFloatingText(FloatingTextPosition(payee.Get()), paid, numPurchases);
    });
}
