#pragma once
// BaseConversionPoint: takes inputs of one or more kinds from every interacting character and
// turns each complete batch into what the concrete point pays (OnConvert). Inputs short of a
// batch stay stored, saved, and count towards the next one.
//
// A ratio whose batch size is not above zero (or not a number) is logged once and skipped.
// The batch count stops at the 32-bit maximum, and only the batches counted are consumed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "world/characters/GameCharacter.h"
#include "world/interaction/DynamicInteractionEntity.h"

namespace Tavik::Core {

template <class TType, class TReference, class TQuantity, class TInventory, class TDisplay>
class BaseConversionPoint : public DynamicInteractionEntity {
public:
    struct ConversionRatio {
        TReference reference;
        double amountRequired = 1;
        void Fields(engine::FieldVisitor& v) {
            v("reference", reference);
            v("amountRequired", amountRequired);
        }
    };

    std::vector<ConversionRatio> input;
    bool canDepositPartialAmounts = true;
    std::function<void(GameCharacter*, std::int32_t)> onPurchase;
    std::function<void()> onStoredAmountChanged;
    engine::Ref<TInventory> inventory;

    void Fields(engine::FieldVisitor& v) override {
        DynamicInteractionEntity::Fields(v);
        v("input", input);
        v("canDepositPartialAmounts", canDepositPartialAmounts);
        v("inventory", inventory);
    }

    double GetStoredAmount(TReference kind) { return inventory ? inventory->GetAmount(kind) : 0; }

    // What the batches pay; supplied by the concrete point.
    virtual void OnConvert(GameCharacter* character, TReference kind, std::int32_t numPurchases) = 0;
    // Whether the character can be paid at all; one that cannot is skipped before anything
    // moves.
    virtual bool CanConvertFor(GameCharacter* /*character*/) { return true; }

    void OnCreate() override {
        inventory = InitializeModule<TInventory>(inventory.Get());
        DynamicInteractionEntity::OnCreate();
    }

    void OnFrame() override {
        BaseInteraction* zone = interactionPoint.Get();
        if (!zone) return;
        for (GameCharacter* character : zone->template GetInteractingObjectsOfType<GameCharacter>()) {
            if (character) HandlePlayerInteraction(character);
        }
    }

    virtual void HandlePlayerInteraction(GameCharacter* player) {
        TInventory* from = player->sceneObject()->template GetComponent<TInventory>();
        if (!from || !inventory || !CanConvertFor(player)) return;
        if (warnedRatios_.size() < input.size()) warnedRatios_.resize(input.size(), false);
        for (std::size_t i = 0; i < input.size(); ++i) {
            const ConversionRatio ratio = input[i];
            if (!(ratio.amountRequired > 0)) {
                if (!warnedRatios_[i]) {
                    warnedRatios_[i] = true;
                    engine::Debug::LogError("'" + sceneObject()->name + "' has a conversion ratio whose amount "
                                            "required is not above 0; it is skipped");
                }
                continue;
            }
            const double need = canDepositPartialAmounts ? 1 : ratio.amountRequired;
            if (from->GetAmount(ratio.reference) < need) continue;
            from->Transfer(*inventory, ratio.reference, true, [] {});
            if (onStoredAmountChanged) onStoredAmountChanged();
            const double batches = std::floor(inventory->GetAmount(ratio.reference) / ratio.amountRequired);
            constexpr double most = std::numeric_limits<std::int32_t>::max();
            const std::int32_t numPurchases = static_cast<std::int32_t>(batches < most ? batches : most);
            inventory->ConsumeAmount(ratio.reference, ratio.amountRequired * numPurchases);
            if (numPurchases >= 1) {
                if (onPurchase) onPurchase(player, numPurchases);
                OnConvert(player, ratio.reference, numPurchases);
            }
        }
    }

private:
    std::vector<bool> warnedRatios_;
};

}  // namespace Tavik::Core
