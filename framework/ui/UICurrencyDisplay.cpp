/*
 * Binds a currency quantity to text labels, either by event or by polling. The start step picks
 * the inventory, at once for a given owner or later when the local player exists, and Setup then
 * takes the first amount and draws it. In INSTANT mode a change event redraws the labels; in the
 * counting modes OnFrame moves displayMoney toward the real amount. Both ways end in Refresh,
 * which formats displayMoney and never reads the quantity itself.
 */
#include "framework/ui/UICurrencyDisplay.h"

#include <array>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/UIText.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/data/LocalPlayer.h"

ENGINE_REGISTER(UICurrencyDisplay, engine::Component);

std::span<const engine::EnumEntry> EnumNamesOf(UICurrencyDisplay::NumberBehaviour) {
    static constexpr std::array<engine::EnumEntry, 4> names{{{"INSTANT", 0},
                                                             {"COUNT_WHEN_ADDING", 1},
                                                             {"COUNT_WHEN_SPENDING", 2},
                                                             {"COUNT_BOTH", 3}}};
    return names;
}

void UICurrencyDisplay::Fields(engine::FieldVisitor& v) {
    v("currency", currency);
    v("useLocalPlayer", useLocalPlayer);
    v("owner", owner);
    v("numberBehaviour", numberBehaviour);
    v("countSpeed", countSpeed);
}

CurrencyQuantity* UICurrencyDisplay::localCurrency() const {
    EntityCurrencyInventory* inventory = followed_.Get();
    return inventory ? currency.OnEntity(inventory) : nullptr;
}

void UICurrencyDisplay::OnCreate() {
    text.clear();
    for (engine::UIText* label : sceneObject()->GetComponentsInChildren<engine::UIText>(true)) text.emplace_back(label);
}

void UICurrencyDisplay::OnStart() {
    if (useLocalPlayer) {
        engine::Ref<UICurrencyDisplay> self(this);
        // The callback may run after this display is gone, hence the weak reference. Until it
        // runs, followed_ is empty and OnFrame returns early.
        Tavik::Core::LocalPlayer::DoWhenExists([self] {
            UICurrencyDisplay* display = self.Get();
            if (!display) return;
            display->followed_ = Tavik::Core::LocalPlayer::currencies();
            display->Setup();
        });
        return;
    }
    if (!owner) {
        engine::Debug::LogError("Currency display is missing 'owner'");
        return;
    }
    followed_ = owner;
    Setup();
}

void UICurrencyDisplay::Setup() {
    CurrencyQuantity* quantity = localCurrency();
    if (!quantity) return;
    // Only INSTANT listens for changes; the counting modes read the amount every frame instead.
    if (numberBehaviour == NumberBehaviour::INSTANT) {
        subscribedTo_ = quantity;
        subscription_ = quantity->onChanged.Add(this, [this] { RefreshInstant(); });
    }
    // Starting at the current amount keeps a counting display from running up from 0 when it first
    // appears.
    displayMoney = quantity->amount();
    Refresh();
}

void UICurrencyDisplay::RefreshInstant() {
    if (CurrencyQuantity* quantity = localCurrency()) displayMoney = quantity->amount();
    Refresh();
}

void UICurrencyDisplay::Refresh() {
    const std::string shown = currency.Format(displayMoney);
    for (const engine::Ref<engine::UIText>& label : text)
        if (engine::UIText* t = label.Get()) t->text = shown;
}

void UICurrencyDisplay::OnFrame() {
    CurrencyQuantity* quantity = localCurrency();
    if (!quantity || numberBehaviour == NumberBehaviour::INSTANT) return;
    const double target = quantity->amount();
    // Share of the gap closed this frame: 0.02 s at speed 5 gives 0.1, so going from 0 to 100
    // shows 10, then 19.
    const double step = static_cast<double>(engine::Time::deltaTime()) * countSpeed;
    const bool countUp =
        numberBehaviour == NumberBehaviour::COUNT_WHEN_ADDING || numberBehaviour == NumberBehaviour::COUNT_BOTH;
    const bool countDown =
        numberBehaviour == NumberBehaviour::COUNT_WHEN_SPENDING || numberBehaviour == NumberBehaviour::COUNT_BOTH;
    if (displayMoney < target) {
        if (countUp) {
            displayMoney += (target - displayMoney) * step;
            // A long frame can push step above 1: 0.3 s at speed 5 is 1.5, which would carry 0
            // past a target of 100 to 150.
            if (displayMoney > target) displayMoney = target;
        } else {
            // A rise that is not to be counted is shown in one jump.
            displayMoney = target;
        }
    }
    if (displayMoney > target) {
        if (countDown) {
            displayMoney += (target - displayMoney) * step;
            if (displayMoney < target) displayMoney = target;
        } else {
            displayMoney = target;
        }
    }
    // Formats and writes the labels only when the number moved.
    if (displayMoney != lastDisplayMoney) {
        lastDisplayMoney = displayMoney;
        Refresh();
    }
}

// In the counting modes subscribedTo_ stays null and nothing is removed. Otherwise the stored
// pointer is compared with a fresh lookup before it is dereferenced.
void UICurrencyDisplay::OnDestroyed() {
    // Only the quantity still held by a live inventory is touched.
    if (subscribedTo_ && localCurrency() == subscribedTo_) subscribedTo_->onChanged.Remove(subscription_);
    subscribedTo_ = nullptr;
}
