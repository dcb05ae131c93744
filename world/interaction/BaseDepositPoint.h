#pragma once
// BaseDepositPoint: takes payments of one kind from the local player while a player character
// stands in its zone, in instalments of a tenth of the price (rounded up), at most one per
// `paymentFrequency` seconds of game time, until the price is reached. The deposits are saved,
// so a purchased point stays purchased and a half-paid one needs only the rest after a
// restart. The zone and the display are on exactly while something is still required.
//
// The payer is always the local player's inventory of the family, whichever character
// interacts; the character only decides whose interaction ends with the purchase. Without a
// local player inventory nothing is paid.

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/interaction/DynamicInteractionEntity.h"

namespace Tavik::Core {

template <class TType, class TReference, class TQuantity, class TInventory, class TDisplay>
class BaseDepositPoint : public DynamicInteractionEntity {
public:
    float paymentFrequency = 0.1f;
    TReference reference;
    engine::Ref<TDisplay> display;
    std::function<void()> onPurchaseProgress;
    std::function<void()> onPurchaseComplete;
    engine::Ref<TInventory> inventory;
    engine::Ref<TInventory> playerInventory;
    double amountRequired = 0;
    float lastPurchaseTick = 0;

    void Fields(engine::FieldVisitor& v) override {
        DynamicInteractionEntity::Fields(v);
        v("paymentFrequency", paymentFrequency);
        v("reference", reference);
        v("display", display);
        v("inventory", inventory);
        v("amountRequired", amountRequired);
    }

    virtual bool isPurchased() { return requiredMoney() <= 0; }
    virtual double requiredMoney() { return amountRequired - amountDeposited(); }
    double amountDeposited() { return inventory ? inventory->GetAmount(reference) : 0; }
    double playerAmount() { return playerInventory ? playerInventory->GetAmount(reference) : 0; }

    void OnCreate() override {
        inventory = InitializeModule<TInventory>(inventory.Get());
        if (inventory) {
            inventory->onContentsChanged.Add(this, [this] { OnChanged(); });
            inventory->onDisplayedContentsChanged.Add(this, [this] { OnChanged(); });
        }
        DynamicInteractionEntity::OnCreate();
        engine::Ref<BaseDepositPoint> self(this);
        BasePlayerCharacter::DoWhenLocalPlayerExists([self] {
            BaseDepositPoint* point = self.Get();
            BasePlayerCharacter* player = BasePlayerCharacter::localPlayer.Get();
            if (point && player) point->playerInventory = player->sceneObject()->template GetComponent<TInventory>();
        });
        if (display) display->SetReference(reference);
    }

    void OnStart() override {
        DynamicInteractionEntity::OnStart();
        RefreshInteractionPoint();
    }

    void OnFrame() override {
        BaseInteraction* zone = interactionPoint.Get();
        if (!zone || isPurchased()) return;
        TInventory* payer = playerInventory.Get();
        if (!payer || !inventory) return;
        const float now = engine::Time::time();
        for (GameCharacter* character : zone->template GetInteractingObjectsOfType<GameCharacter>()) {
            if (!character) continue;
            if (payer->GetAmount(reference) <= 0) continue;
            if (now - lastPurchaseTick <= paymentFrequency) continue;
            lastPurchaseTick = now;
            // Single precision, as the price's tenth has always been worked out.
            double step = paymentFrequency == 0 ? amountRequired
                                                : std::ceil(static_cast<float>(amountRequired) / 10.0f);
            step = std::min(step, amountRequired - inventory->GetAmount(reference));
            if (step > payer->GetAmount(reference)) step = std::max(payer->GetAmount(reference), 1.0);
            if (!payer->CanAfford(reference, step)) continue;
            payer->Transfer(*inventory, reference, step, true, [] {}, 1);
            if (inventory->GetAmount(reference) >= amountRequired) {
                if (onPurchaseComplete) onPurchaseComplete();
                zone->CancelInteraction(character->sceneObject());
                Save();
                return;
            }
            if (onPurchaseProgress) onPurchaseProgress();
            Save();
        }
    }

    virtual void OnChanged() {
        RefreshInteractionPoint();
        if (display) display->SetAmount(requiredMoney());
    }

    virtual void RefreshInteractionPoint() {
        const bool open = requiredMoney() > 0;
        if (interactionPoint) interactionPoint->SetInteractible(open);
        if (display) display->SetVisible(open);
    }

    virtual void SetPrice(double price) {
        amountRequired = price;
        OnChanged();
    }

    // A debug action: a price of 100 that logs its completion.
    virtual void TestDeposit() {
        auto previous = onPurchaseComplete;
        onPurchaseComplete = [previous] {
            if (previous) previous();
            engine::Debug::Log("purchase complete");
        };
        SetPrice(100);
    }
};

}  // namespace Tavik::Core
