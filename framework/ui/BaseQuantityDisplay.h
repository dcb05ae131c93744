#pragma once
// BaseQuantityDisplay<TType, TReference, TQuantity, TInventory>: an amount of one item kind
// shown in the world (a price or a stock above a point): a text, optionally a stack of the
// kind's models whose height follows the amount, and optionally a colour that tells whether
// the local player holds enough of the kind.
//
// The owner gives the kind once (SetReference) and the amount whenever it changes (SetAmount).
// Colouring follows every change of the player's inventory of the family for as long as both
// live; giving another kind replaces the subscription instead of adding one.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "framework/drawing/ObjectStackRenderer.h"
#include "framework/data/LocalPlayer.h"
#include "framework/persistence/Entity.h"

namespace Tavik::Core {

enum class ColorType { REQUIRE_FULL_VALUE = 0, REQUIRE_MORE_THAN_ZERO = 1 };

inline std::span<const engine::EnumEntry> EnumNamesOf(ColorType) {
    static constexpr engine::EnumEntry names[] = {{"REQUIRE_FULL_VALUE", 0}, {"REQUIRE_MORE_THAN_ZERO", 1}};
    return names;
}

template <class TType, class TReference, class TQuantity, class TInventory>
class BaseQuantityDisplay : public engine::Component {
public:
    engine::Ref<engine::SceneObject> displayBaseObject;
    bool colorBasedOnPlayersResources = false;
    ColorType colorType = ColorType::REQUIRE_FULL_VALUE;
    engine::Color affordableColor = engine::Color::white();
    engine::Color unaffordableColor = engine::Color::white();
    bool doNotDisplayZeroResources = true;
    engine::Ref<ObjectStackRenderer> modelStack;
    // Units shown by one stacked model; at least 1 for a display with a model stack.
    std::int32_t defaultResourcesPerStack = 1;

    void Fields(engine::FieldVisitor& v) override {
        v("displayBaseObject", displayBaseObject);
        v("colorBasedOnPlayersResources", colorBasedOnPlayersResources);
        v("colorType", colorType);
        v("affordableColor", affordableColor);
        v("unaffordableColor", unaffordableColor);
        v("doNotDisplayZeroResources", doNotDisplayZeroResources);
        v("modelStack", modelStack);
        v("defaultResourcesPerStack", defaultResourcesPerStack);
    }

    void OnCreate() override { resourcesPerStack = defaultResourcesPerStack; }

    virtual void RefreshVisibility() {
        if (engine::SceneObject* base = displayBaseObject.Get()) base->SetActive(isVisible);
    }

    virtual void RefreshColor() {
        TInventory* inventory = databaseOnLocalPlayer.Get();
        if (!isReferenceSet || !inventory) return;
        const double have = inventory->GetAmount(reference);
        const bool enough = colorType == ColorType::REQUIRE_FULL_VALUE ? have >= amount : have > 0;
        SetTextColor(enough ? affordableColor : unaffordableColor);
    }

    virtual void Refresh() {
        if (ObjectStackRenderer* stack = modelStack.Get())
            stack->SetCount(static_cast<int>(std::ceil(static_cast<float>(amount) / resourcesPerStack)));
        if (doNotDisplayZeroResources && amount == 0) {
            if (engine::SceneObject* base = displayBaseObject.Get()) base->SetActive(false);
            return;
        }
        RefreshVisibility();
        SetDisplayAmount(amount);
        if (colorBasedOnPlayersResources) RefreshColor();
    }

    virtual void SetVisible(bool on) {
        isVisible = on;
        RefreshVisibility();
    }
    virtual void SetAmountPerStack(double amountPerModel) {
        resourcesPerStack = std::max(amountPerModel, 1.0);
        Refresh();
    }
    virtual void SetAmount(double value) {
        amount = value;
        Refresh();
    }

    virtual void SetReference(TReference kind, std::optional<double> value = std::nullopt) {
        reference = kind;
        isReferenceSet = true;
        if (value) amount = *value;
        SetupModelStack();
        if (!colorBasedOnPlayersResources) {
            Refresh();
            return;
        }
        engine::Ref<BaseQuantityDisplay> self(this);
        LocalPlayer::DoWhenExists([self] {
            BaseQuantityDisplay* display = self.Get();
            Entity* player = LocalPlayer::entity();
            if (!display || !player) return;
            display->FollowInventory(player->sceneObject()->template GetComponent<TInventory>());
            display->Refresh();
        });
    }

    virtual void SetDisplayAmount(double value) = 0;
    virtual void SetTextColor(engine::Color color) = 0;
    virtual void SetupModelStack() = 0;

    double shownAmount() const { return amount; }
    bool visible() const { return isVisible; }

protected:
    TReference reference;
    engine::Ref<TInventory> databaseOnLocalPlayer;
    double amount = 0;
    double resourcesPerStack = 1;
    bool isVisible = true;
    bool isReferenceSet = false;

private:
    void FollowInventory(TInventory* inventory) {
        if (TInventory* previous = databaseOnLocalPlayer.Get()) previous->onContentsChanged.Remove(colorSubscription_);
        databaseOnLocalPlayer = inventory;
        if (inventory) colorSubscription_ = inventory->onContentsChanged.Add(this, [this] { RefreshColor(); });
    }

    engine::Subscription colorSubscription_;
};

}  // namespace Tavik::Core
