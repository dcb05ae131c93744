/*
 * Holds the behaviour of one prize on the wheel: it fills in the sector's picture and number, pays
 * the prize out and describes it as text. The prize type steers all three, while the rarity is
 * only looked up by name. Payment goes through the currency wallets, and no record of it is kept
 * here, so a second redeem pays again.
 */
#include "game/meta/WheelUnlockable.h"

#include "framework/data/Currency.h"
#include "game/play/PlayerCharacter.h"

ENGINE_REGISTER(WheelUnlockable, engine::Component);

// The argument only selects the overload; its value is not read.
std::span<const engine::EnumEntry> EnumNamesOf(WheelUnlockable::WheelRarity) {
    // Static storage keeps the returned span valid after the call, and so the string_view that
    // RarityName takes from it.
    static constexpr engine::EnumEntry names[] = {
        {"COMMON", 0}, {"RARE", 1}, {"VERY_RARE", 2}, {"AMAZING", 3}, {"NEAR_IMPOSSIBLE", 4}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(WheelUnlockable::UnlockableType) {
    static constexpr engine::EnumEntry names[] = {{"GEMS", 0}, {"MONEY", 1}, {"SKIN", 2}};
    return names;
}

std::string_view WheelUnlockable::RarityName(WheelRarity rarity) {
    for (const engine::EnumEntry& entry : EnumNamesOf(rarity))
        if (entry.value == static_cast<std::int64_t>(rarity)) return entry.name;
    // A value outside the table gives an empty name.
    return "";
}

void WheelUnlockable::SetupUnlockable(std::shared_ptr<engine::Sprite> sprite) {
    if (img) img->sprite = unlockableType == UnlockableType::SKIN ? nullptr : std::move(sprite);
    if (quantity)
        quantity->text = std::to_string(unlockableType == UnlockableType::GEMS ? gemReward : cashReward);
}

bool WheelUnlockable::RedeemUnlockable() {
    // Tested before the wallet is touched, so without a local player no balance changes.
    if (!PlayerCharacter::localPlayer) return false;
    CurrencyQuantity* wallet = nullptr;
    double amount = 0;
    switch (unlockableType) {
        case UnlockableType::MONEY:
            wallet = Currency::playerMoney();
            amount = cashReward;
            break;
        case UnlockableType::GEMS:
            wallet = Currency::playerGems();
            amount = gemReward;
            break;
        case UnlockableType::SKIN:
            return false;
    }
    // A missing wallet also counts as nothing paid.
    if (!wallet) return false;
    wallet->Add(amount);
    return true;
}

std::string WheelUnlockable::PrizeText() const {
    switch (unlockableType) {
        case UnlockableType::GEMS:
            return std::to_string(gemReward) + " gems";
        case UnlockableType::MONEY:
            return std::to_string(cashReward) + " money";
        case UnlockableType::SKIN:
            break;
    }
    return "skin (nothing)";
}

void WheelUnlockable::Fields(engine::FieldVisitor& v) {
    v("wheelRarity", wheelRarity);
    v("targetZRot", targetZRot);
    v("quantity", quantity);
    v("img", img);
    v("unlockableType", unlockableType);
    v("gemReward", gemReward);
    v("cashReward", cashReward);
}
