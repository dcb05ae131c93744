#pragma once
// BaseReward: what a player gets for finishing something: an amount of one currency, an
// amount of one resource, or one cosmetic item. Amounts are given directly or picked by size
// from the table a subclass supplies (the game's reward type does).
//
// Delivery at once, or by a pickup flying in, goes to the given character, else to the local
// player; a reward of type NONE is skipped by every delivery.
//
// Amounts are guarded where they reach an inventory: a resource amount is truncated to a
// whole number within the 32-bit range, a negative amount (a size outside the table) gives
// nothing, with a warning, rather than taking from the player.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "framework/data/Currency.h"
#include "framework/data/Resource.h"
#include "world/characters/CosmeticItem.h"

class GameCharacter;

namespace engine {
struct Vector3;
}

class BaseReward {
public:
    enum class Type : std::int32_t { CURRENCY = 0, RESOURCES = 1, COSMETIC = 2, NONE = 3 };
    enum class Size : std::int32_t { SMALL = 0, NORMAL = 1, LARGE = 2 };

    Type type = Type::CURRENCY;
    ResourceReference resource;
    CurrencyReference currency;
    CosmeticItemReference cosmetic;
    double amount = 0;

    BaseReward() = default;
    virtual ~BaseReward() = default;
    BaseReward(const BaseReward&) = default;
    BaseReward& operator=(const BaseReward&) = default;

    void Fields(engine::FieldVisitor& v);

    // CURRENCY: the currency's format of the amount; RESOURCES: the amount in the current
    // culture, " x ", the resource's name; COSMETIC: the item's name; NONE: empty.
    std::string asString();

    // Adds the reward to `receiver` (the local player when null) at once.
    virtual void GiveInstant(GameCharacter* receiver = nullptr);
    // Screen delivery belongs to the quest-reward component; nothing here.
    virtual void GiveUsingUIRewardScreen() {}
    // Flies the reward as a pickup from `sourcePosition` to `receiver` (the local player when
    // null): a cosmetic to the body, shown (and saved) on arrival; currency and resources to
    // the right hand, the pickup delivering its amount. `onAnimationCompleted` runs on arrival.
    // Without a receiver nothing is spawned; without a pickup to fly (no manager, a cosmetic
    // without a world model) the reward is given at once. NONE does nothing, not even the
    // completion.
    virtual void GiveUsingPickup(engine::Vector3 sourcePosition, GameCharacter* receiver,
                                 std::function<void()> onAnimationCompleted = nullptr);
    // The same from another character: a cosmetic is transferred from the sender's own slot;
    // currency and resources start at the sender's right hand.
    virtual void GiveUsingPickup(GameCharacter* sender, GameCharacter* receiver,
                                 std::function<void()> onAnimationCompleted = nullptr);

    virtual void MakeCosmeticReward(const CosmeticItemReference& item);
    virtual void MakeCurrencyReward(const CurrencyReference& kind, double value);
    virtual void MakeCurrencyReward(const CurrencyReference& kind, Size size);
    virtual void MakeResourceReward(const ResourceReference& kind, float value);
    virtual void MakeResourceReward(const ResourceReference& kind, Size size);
    // The size tables; a negative answer means the size has no amount.
    virtual double GetCurrencyRewardAmount(const CurrencyReference& kind, Size size) = 0;
    virtual double GetResourceRewardAmount(const ResourceReference& kind, Size size) = 0;

    // The fallback of a pickup delivery without a pickup: the reward at once, then the
    // completion, with a warning.
    void GiveAtOnce(GameCharacter* receiver, const std::function<void()>& onAnimationCompleted);

    // A resource amount as the inventory takes it: truncated, within the 32-bit range.
    static std::int32_t WholeAmount(double value);
};

std::span<const engine::EnumEntry> EnumNamesOf(BaseReward::Type);
std::span<const engine::EnumEntry> EnumNamesOf(BaseReward::Size);
