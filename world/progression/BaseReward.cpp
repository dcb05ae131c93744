/*
 * Turns a reward record into display text, an inventory change or a flying pickup, with `type`
 * deciding which of the three references is read. The Make methods only fill the record; their
 * size overloads ask the subclass's table and pass its answer through FromTable. Both pickup
 * deliveries settle the receiver first and fall back to GiveAtOnce when there is nothing to fly.
 * The sender overload hands amounts on to the position overload, so a negative one is refused
 * there, by way of GiveInstant.
 */
#include "world/progression/BaseReward.h"

#include <cmath>
#include <limits>

#include <utility>

#include "engine/log/Debug.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/NumberText.h"
#include "world/interaction/PickupManager.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/characters/CharacterCosmetics.h"

std::span<const engine::EnumEntry> EnumNamesOf(BaseReward::Type) {
    // Static, because the returned span points into this array after the call has ended; the
    // numbers must stay equal to those of the enum.
    static constexpr engine::EnumEntry names[] = {
        {"CURRENCY", 0}, {"RESOURCES", 1}, {"COSMETIC", 2}, {"NONE", 3}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(BaseReward::Size) {
    static constexpr engine::EnumEntry names[] = {{"SMALL", 0}, {"NORMAL", 1}, {"LARGE", 2}};
    return names;
}

void BaseReward::Fields(engine::FieldVisitor& v) {
    v("type", type);
    v("resource", resource);
    v("currency", currency);
    v("cosmetic", cosmetic);
    v("amount", amount);
}

std::string BaseReward::asString() {
    switch (type) {
        case Type::CURRENCY:
            return currency.Format(amount);
        case Type::RESOURCES: {
            // A reference that finds no resource still yields text: the amount followed by " x "
            // and an empty name.
            const Resource* item = resource.data();
            return engine::ToString(amount) + " x " + (item ? item->name : std::string());
        }
        case Type::COSMETIC: {
            const CosmeticItem* item = cosmetic.data();
            return item ? item->name : std::string();
        }
        case Type::NONE:
            break;
    }
    return {};
}

// Truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2, and clamps what does not fit: 3e9
// becomes 2147483647. NaN is answered first because every comparison with it is false, and it
// would reach the final cast, which is undefined for it. Both limits are exact as doubles, so the
// comparisons lose nothing.
std::int32_t BaseReward::WholeAmount(double value) {
    if (std::isnan(value)) return 0;
    const double whole = std::trunc(value);
    if (whole >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (whole <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(whole);
}

// Without a receiver and a local player it returns silently. A receiver that lacks the matching
// inventory, wardrobe or currency entry also gets nothing, without a warning.
void BaseReward::GiveInstant(GameCharacter* receiver) {
    if (type == Type::NONE) return;
    Tavik::Core::BaseCharacter* to = receiver;
    if (!to) to = Tavik::Core::BasePlayerCharacter::localPlayer.Get();
    if (!to) return;
    // Cosmetics skip this test because their delivery never reads `amount`, which may be left over
    // from an earlier use of the record.
    if (type != Type::COSMETIC && amount < 0) {
        engine::Debug::LogWarning("A reward with the negative amount " + engine::ToString(amount) +
                                  " was not given");
        return;
    }
    switch (type) {
        case Type::CURRENCY:
            if (EntityCurrencyInventory* wallet = to->currencies.Get()) {
                if (CurrencyQuantity* entry = wallet->Get(currency.type)) entry->Add(amount, false, false);
            }
            break;
        case Type::RESOURCES:
            // The same truncation as in the pickup delivery, so 2.9 adds 2 by either route.
            if (EntityResourceInventory* backpack = to->resourceInventory.Get())
                backpack->AddAmount(resource, static_cast<double>(WholeAmount(amount)), false);
            break;
        case Type::COSMETIC:
            if (CharacterCosmetics* wardrobe = to->cosmetics.Get()) wardrobe->Show(cosmetic.type, true);
            break;
        case Type::NONE:
            break;
    }
}

namespace {

// Whoever receives: the given character, else the local player; none, with a warning.
GameCharacter* ReceiverOr(GameCharacter* receiver) {
    GameCharacter* to = receiver ? receiver : Tavik::Core::BasePlayerCharacter::localPlayer.Get();
    if (!to) engine::Debug::LogWarning("A reward by pickup has no receiver and was not given");
    return to;
}

}  // namespace

// The completion runs after the reward is given, and also when GiveInstant found nowhere to put
// it, so a caller waiting for the animation goes on. GiveInstant is virtual, so a subclass's
// version applies here too.
void BaseReward::GiveAtOnce(GameCharacter* receiver, const std::function<void()>& onAnimationCompleted) {
    engine::Debug::LogWarning("A reward had no pickup to fly in and was given at once");
    GiveInstant(receiver);
    if (onAnimationCompleted) onAnimationCompleted();
}

// The early returns for NONE, a missing receiver and a negative amount leave the completion
// uncalled; a caller must not rely on it in those cases.
void BaseReward::GiveUsingPickup(engine::Vector3 sourcePosition, GameCharacter* receiver,
                                 std::function<void()> onAnimationCompleted) {
    if (type == Type::NONE) return;
    GameCharacter* to = ReceiverOr(receiver);
    if (!to) return;
    if (type != Type::COSMETIC && amount < 0) {
        GiveInstant(to);  // refuses the amount, with its warning
        return;
    }
    Pickup* pickup = nullptr;
    engine::Transform* destination = to->transformRightHand();
    // Held in a local so that the cosmetic case can wrap it; from here on `onAnimationCompleted`
    // has been moved from and must not be used.
    std::function<void()> onArrival = std::move(onAnimationCompleted);
    switch (type) {
        case Type::COSMETIC: {
            CosmeticItem* item = cosmetic.data();
            engine::SceneObject* model = item ? item->worldModel.Get() : nullptr;
            // The manager is checked before the model is copied, so that no copy is left in the
            // scene when nothing could carry it.
            if (model && PickupManager::instance()) {
                engine::SceneObject* copy = engine::Instantiate(model);
                copy->SetActive(true);
                pickup = PickupManager::SpawnGenericPickup(copy, sourcePosition, nullptr, item->name);
            }
            // Must come before the wrapping below: GiveAtOnce already shows the cosmetic, and a
            // wrapped completion would show it a second time.
            if (!pickup) return GiveAtOnce(to, onArrival);
            destination = to->transformBody();
            // Shown on the receiver once it has arrived; a receiver gone meanwhile gets nothing.
            engine::Ref<GameCharacter> wearer(to);
            // The kind is copied rather than read through `this`, so the reward may change or be
            // gone before the pickup lands. The caller's completion moves into the lambda before
            // `onArrival` is overwritten, and it runs even when the wearer no longer exists.
            onArrival = [wearer, kind = cosmetic.type, done = std::move(onArrival)] {
                if (GameCharacter* at = wearer.Get())
                    if (CharacterCosmetics* wardrobe = at->cosmetics.Get()) wardrobe->Show(kind, true);
                if (done) done();
            };
            break;
        }
        case Type::RESOURCES:
            pickup = PickupManager::SpawnResourcePickup(sourcePosition, resource, WholeAmount(amount), false);
            break;
        case Type::CURRENCY:
            pickup = PickupManager::SpawnCurrencyPickup(sourcePosition, currency, amount, 0,
                                                        Pickup::ExpiryMode::DESTROY, true);
            break;
        case Type::NONE:
            return;
    }
    // Reached without a pickup only by currency and resources, since the cosmetic case has already
    // returned.
    if (!pickup) return GiveAtOnce(to, onArrival);
    pickup->SendToCharacter(to, destination, std::move(onArrival));
}

void BaseReward::GiveUsingPickup(GameCharacter* sender, GameCharacter* receiver,
                                 std::function<void()> onAnimationCompleted) {
    if (type == Type::NONE) return;
    GameCharacter* to = ReceiverOr(receiver);
    if (!to) return;
    if (!sender) {
        engine::Debug::LogWarning("A reward by pickup has no sender and flies from the receiver");
        // Starting at the receiver's own hand keeps the delivery going, so a missing sender costs
        // only the visible flight.
        sender = to;
    }
    if (type != Type::COSMETIC) {
        // The receiver is already settled here, so the second look-up cannot warn again.
        GiveUsingPickup(sender->positionRightHand(), to, std::move(onAnimationCompleted));
        return;
    }
    CharacterCosmetics* wardrobe = sender->cosmetics.Get();
    // A transfer needs the cosmetic in the sender's slot of that type; with an empty slot or no
    // wardrobe the receiver gets the item at once instead.
    if (!wardrobe || !wardrobe->GetCosmetic(cosmetic.type)) return GiveAtOnce(to, onAnimationCompleted);
    wardrobe->TransferToCharacter(cosmetic.type, to, std::move(onAnimationCompleted));
}

// Leaves `amount` and the other references as they were; `type` alone keeps them from being used.
void BaseReward::MakeCosmeticReward(const CosmeticItemReference& item) {
    type = Type::COSMETIC;
    cosmetic = item;
}

// Stores the value unchecked; a negative one is refused only at delivery.
void BaseReward::MakeCurrencyReward(const CurrencyReference& kind, double value) {
    type = Type::CURRENCY;
    currency = kind;
    amount = value;
}

namespace {

// A negative table answer names no amount: the reward is made worth nothing instead.
double FromTable(double value, const std::string& kind) {
    // Written as "at least 0" so that NaN fails it as well: both -1 and NaN become 0, while a true
    // 0 passes without a warning.
    if (value >= 0) return value;
    engine::Debug::LogWarning("The reward table has no amount of \"" + kind +
                              "\" for that size; the reward is 0");
    return 0;
}

}  // namespace

void BaseReward::MakeCurrencyReward(const CurrencyReference& kind, Size size) {
    type = Type::CURRENCY;
    currency = kind;
    amount = FromTable(GetCurrencyRewardAmount(kind, size), kind.type);
}

// Fractions are kept in the record, and asString shows them; they are cut off only when the reward
// is delivered.
void BaseReward::MakeResourceReward(const ResourceReference& kind, float value) {
    type = Type::RESOURCES;
    resource = kind;
    amount = static_cast<double>(value);
}

void BaseReward::MakeResourceReward(const ResourceReference& kind, Size size) {
    type = Type::RESOURCES;
    resource = kind;
    amount = FromTable(GetResourceRewardAmount(kind, size), kind.type);
}
