#pragma once
// BaseCollectionPoint: a saved stock of one kind that a character standing in the point's zone
// takes, all of it, in flights from the point; the character's limits decide how much moves.
// The point is interactible and its display shown while it has displayed stock.
//
// Each frame the first interacting character takes the stock when its own inventory of the
// point's family is not full; a character without that inventory is skipped. OnCollect runs
// only when something moved.

#include <functional>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/scene/Transform.h"
#include "world/characters/GameCharacter.h"
#include "world/interaction/DynamicInteractionEntity.h"

namespace Tavik::Core {

template <class TType, class TReference, class TQuantity, class TInventory, class TDisplay>
class BaseCollectionPoint : public DynamicInteractionEntity {
public:
    TReference reference;
    engine::Ref<TDisplay> display;
    std::function<void()> onChanged;
    std::function<void(GameCharacter*, double)> onCollect;
    engine::Ref<TInventory> inventory;

    void Fields(engine::FieldVisitor& v) override {
        DynamicInteractionEntity::Fields(v);
        v("reference", reference);
        v("display", display);
        v("inventory", inventory);
    }

    virtual bool hasResources() { return storedAmount() > 0; }
    virtual bool hasDisplayedResources() { return storedDisplayAmount() > 0; }
    virtual double storedAmount() { return inventory ? inventory->GetAmount(reference) : 0; }
    virtual double storedDisplayAmount() { return inventory ? inventory->GetDisplayedAmount(reference) : 0; }

    void OnCreate() override {
        inventory = InitializeModule<TInventory>(inventory.Get());
        if (inventory) {
            inventory->onContentsChanged.Add(this, [this] { OnChanged(); });
            inventory->onDisplayedContentsChanged.Add(this, [this] { OnChanged(); });
        }
        if (display) display->SetReference(reference);
        DynamicInteractionEntity::OnCreate();
        SetVisible(hasResources());
        OnChanged();
    }

    void OnFrame() override {
        BaseInteraction* zone = interactionPoint.Get();
        if (!zone || !hasResources()) return;
        const auto characters = zone->GetInteractingObjectsOfType<GameCharacter>();
        if (characters.empty() || !characters.front()) return;
        GameCharacter* character = characters.front();
        TInventory* own = character->sceneObject()->template GetComponent<TInventory>();
        if (!own || own->isFull()) return;
        TransferTo(character);
    }

    virtual void OnChanged() {
        SetVisible(hasDisplayedResources());
        if (display) display->SetAmount(storedDisplayAmount());
        if (onChanged) onChanged();
    }

    virtual void OnCollect(GameCharacter* character, double amount) {
        if (onCollect) onCollect(character, amount);
    }

    virtual void SetVisible(bool on) {
        if (interactionPoint) interactionPoint->SetInteractible(on);
        if (display) display->SetVisible(on);
    }

    // The whole stock towards the character's own inventory; the amount that moved.
    virtual double TransferTo(GameCharacter* character) {
        TInventory* target = character ? character->sceneObject()->template GetComponent<TInventory>() : nullptr;
        if (!target || !inventory) return 0;
        const double moved = inventory->Transfer(*target, reference, true);
        if (moved > 0) OnCollect(character, moved);
        return moved;
    }

    virtual void TransferFrom(GameCharacter* character) {
        TInventory* source = character ? character->sceneObject()->template GetComponent<TInventory>() : nullptr;
        if (!source || !inventory) return;
        source->Transfer(*inventory, reference, true);
        OnChanged();
    }

    virtual void AddAmount(double amount) {
        if (inventory) inventory->AddAmount(reference, amount);
    }
    virtual void AddAmount(double amount, engine::Transform* sourcePosition, bool playHaptics = false,
                           std::function<void()> onAnimationFinished = nullptr) {
        if (inventory) inventory->AddAmount(reference, amount, sourcePosition, playHaptics, std::move(onAnimationFinished));
    }

    virtual void SetReference(TReference kind) {
        reference = std::move(kind);
        if (display) display->SetReference(reference);
    }

    // A debug action: grants the point 100 units.
    virtual void TestDeposit() { AddAmount(100); }
};

}  // namespace Tavik::Core
