#pragma once
// UIPurchaseableButton: the buy button of any purchasable. It shows the price, the level and a
// Buy, Upgrade or MAX caption, greys itself out when the player cannot pay, takes the money and
// levels the item up on a tap, and, when the player is short of money, can offer a rewarded
// video that buys the level for free. It refreshes on every change of the local player's
// purchase currency.
//
// Sections:
//   1. Modes and the presentations (Setup, NormalSetup, RVSetup, TintElement)
//   2. The button
//
// Videos go through the game's ad policy by way of AdPolicyHooks (the policy lives above the
// framework). A video's reward buys a level of the item the video was started for, even when
// the button was bound to another item meanwhile. Main thread only.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/device/Haptics.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "framework/data/AdVariant.h"

namespace engine {
class SceneObject;
class UIButton;
class UIImage;
class UIText;
}  // namespace engine

class IPurchasable;

class UIPurchaseableButton : public engine::Component {
public:
    // ---- 1. Modes and presentations -----------------------------------------------------------

    enum class RVMode { PURCHASEABLE_CONTROLLED = 0, PURCHASEABLE_CAN_VETO = 1, BUTTON_CONTROLLED = 2 };
    enum class RVBehaviour { NO_RV = 0, RV_WHEN_UNAFFORDABLE = 1, RV_WHEN_UNAFFORDABLE_FOR_TIME = 2 };

    struct TintElement {
        TintElement() = default;
        explicit TintElement(engine::SceneObject* object);
        void RestoreColor();
        // The image takes `c`; the text shadow `c` darkened by 15% (alpha kept).
        void SetColor(const engine::Color& c);

        engine::Ref<engine::SceneObject> obj;
        engine::Color originalColor = engine::Color::white();
        engine::Color originalShadowColor = engine::Color::white();
    };

    struct Setup {
        virtual ~Setup() = default;
        virtual void OnCreate();
        virtual void Show(bool on);
        virtual void Refresh(IPurchasable& p);
        virtual void Fields(engine::FieldVisitor& v);

        engine::HapticKind hapticType = engine::HapticKind::MediumImpact;
        engine::Ref<engine::SceneObject> baseObject;
        engine::Ref<engine::UIButton> button;
        engine::Ref<engine::UIImage> curencyIcon;
        engine::Ref<engine::UIText> cost;
        engine::Ref<engine::UIText> level;
        std::string levelPrefix = "Level ";
        std::string levelSuffix;
        bool appendMaxLevel = true;
        std::vector<engine::Ref<engine::SceneObject>> changeColorWhenUnaffordable;
        engine::Color unaffordableColor = engine::Color::white();
        bool isVisible = false;
        std::vector<TintElement> colorTints;

    protected:
        // The base refresh's findings, for the derived refreshes.
        bool canBuy_ = false;
        bool canAfford_ = false;
    };

    struct NormalSetup : Setup {
        void Refresh(IPurchasable& p) override;
        void Fields(engine::FieldVisitor& v) override;

        engine::Ref<engine::UIText> buyText;
        engine::Color affordableTextColor = engine::Color::white();
        engine::Color unaffordableTextColor = engine::Color::white();
        std::string buttonTextWhenNotPurchased = "Buy";
        std::string buttonTextWhenPurchased = "Upgrade";
        std::string buttonTextWhenNotPurchasable = "MAX";
        bool hideWhenNotPurchasable = false;
        std::string costTextWhenNotPurchasable;
        engine::Color costColorWhenNotPurchasable = engine::Color::white();
    };

    struct RVSetup : Setup {
        void Refresh(IPurchasable& p) override;
        void Fields(engine::FieldVisitor& v) override;

        std::string costPrefix;
        std::string costSuffix;
    };

    // ---- 2. The button ------------------------------------------------------------------------

    Tavik::Ads::AdVariantReference adVariant;
    RVMode rvMode = RVMode::PURCHASEABLE_CAN_VETO;
    RVBehaviour rvBehaviour = RVBehaviour::NO_RV;
    float rvRequiredUnaffordableSeconds = 0.0f;
    bool useDifferentSetupWhenMaxed = false;
    engine::Ref<engine::SceneObject> maxedSetup;
    NormalSetup normalSetup;
    RVSetup rvSetup;
    engine::Event<> onPurchaseCompleted;
    bool isInitialized = false;
    float unaffordableTime = 0.0f;
    bool previousAffordability = true;
    bool FTUEUpgradeCostBypass = false;

    IPurchasable* purchasable() const;

    void SetPurchasableItem(IPurchasable* item);
    void Refresh();
    bool CanShowRV();
    void OnClickNormalButton();
    void OnClickRVButton();
    void CompletePurchase();
    bool CheckFUTEBypass() const { return false; }

    void OnCreate() override;
    void OnEnabled() override;
    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    bool CanAffordBound() const;
    // Levels `item` up (when it still exists), then raises the event and refreshes.
    void CompletePurchaseOf(IPurchasable* item);

    IPurchasable* purchasable_ = nullptr;
    engine::ObjectRef purchasableAlive_;
};
