/*
 * Drives a buy button that switches between a normal, a rewarded-video and an optional maxed
 * presentation. SetPurchasableItem binds the item, the click handlers and the currency event;
 * before that, Refresh does nothing. Refresh is the central step: it tracks when the item became
 * unaffordable, picks one presentation and lets it draw the item. Both kinds of click end in
 * CompletePurchaseOf, which buys, raises the event and refreshes again. OnCreate must run before
 * the first tinting, because it records the original colours.
 */
#include "framework/ui/UIPurchaseableButton.h"

#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Fields.h"
#include "engine/types/Types.h"
#include "engine/ui/UIEffects.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/Currency.h"
#include "framework/data/IPurchasable.h"
#include "framework/runtime/AdPolicyHooks.h"
#include "framework/input/HapticUtil.h"

ENGINE_REGISTER(UIPurchaseableButton, engine::Component);

namespace {

const engine::Color kUnaffordableGrey{0.7f, 0.7f, 0.7f, 1.0f};

// When the local player has no quantity for the currency, the item counts as unaffordable.
bool CanAfford(const IPurchasable& p) {
    CurrencyQuantity* quantity = p.purchaseCurrency().onLocalPlayer();
    return quantity && quantity->CanAfford(p.purchaseCost());
}

void SetActive(engine::SceneObject* object, bool on) {
    if (object) object->SetActive(on);
}

// Switches the component's whole scene object, not just the component.
template <class T>
void SetActive(const engine::Ref<T>& component, bool on) {
    if (component) component->sceneObject()->SetActive(on);
}

}  // namespace

// ---- 1. Presentations ---------------------------------------------------------------------------

UIPurchaseableButton::TintElement::TintElement(engine::SceneObject* object) : obj(object) {
    if (!object) return;
    if (auto* image = object->GetComponent<engine::UIImage>()) originalColor = image->color;
    if (auto* shadow = object->GetComponent<engine::UIShadow>()) originalShadowColor = shadow->effectColor;
}

void UIPurchaseableButton::TintElement::RestoreColor() {
    if (!obj) return;
    if (auto* image = obj->GetComponent<engine::UIImage>()) image->color = originalColor;
    if (auto* shadow = obj->GetComponent<engine::UIShadow>()) shadow->effectColor = originalShadowColor;
}

void UIPurchaseableButton::TintElement::SetColor(const engine::Color& c) {
    if (!obj) return;
    if (auto* image = obj->GetComponent<engine::UIImage>()) image->color = c;
    // For the unaffordable grey of 0.7 the shadow becomes 0.595 per channel.
    if (auto* shadow = obj->GetComponent<engine::UIShadow>()) shadow->effectColor = engine::Color(0.85f * c.r, 0.85f * c.g, 0.85f * c.b, c.a);
}

void UIPurchaseableButton::Setup::OnCreate() {
    for (const auto& object : changeColorWhenUnaffordable) colorTints.emplace_back(object.Get());
}

void UIPurchaseableButton::Setup::Show(bool on) {
    // OnFrame reads this flag on the video presentation to stop its timed check once that is
    // shown.
    isVisible = on;
    SetActive(button, on);
    SetActive(cost, on);
    SetActive(curencyIcon, on);
    SetActive(baseObject.Get(), on);
}

// Draws what both presentations share and stores canBuy_ and canAfford_. The derived versions call
// it first, since they read those results or override what it set.
void UIPurchaseableButton::Setup::Refresh(IPurchasable& p) {
    canBuy_ = p.canBuyPurchasebleItem();
    canAfford_ = CanAfford(p);
    CurrencyReference currency = p.purchaseCurrency();
    if (curencyIcon) {
        if (Currency* data = currency.data()) curencyIcon->sprite = data->icon;
    }
    if (button) button->interactable = canBuy_ && canAfford_;
    if (level) {
        // With the default prefix, a suffix of "/" and appendMaxLevel on, level 3 of 10 reads
        // "Level 3/10".
        level->text = levelPrefix + std::to_string(p.currentLevel()) + levelSuffix +
                      (appendMaxLevel ? std::to_string(p.maxLevel()) : std::string());
    }
    for (auto& tint : colorTints) {
        if (canBuy_ && canAfford_) {
            // Restoring uses the remembered colours, so repeated refreshes cannot build up tint.
            tint.RestoreColor();
        } else {
            tint.SetColor(kUnaffordableGrey);
        }
    }
}

void UIPurchaseableButton::Setup::Fields(engine::FieldVisitor& v) {
    v("baseObject", baseObject);
    v("button", button);
    v("curencyIcon", curencyIcon);
    v("cost", cost);
    v("level", level);
    v("levelPrefix", levelPrefix);
    v("levelSuffix", levelSuffix);
    v("appendMaxLevel", appendMaxLevel);
    v("changeColorWhenUnaffordable", changeColorWhenUnaffordable);
}

void UIPurchaseableButton::NormalSetup::Refresh(IPurchasable& p) {
    Setup::Refresh(p);
    CurrencyReference currency = p.purchaseCurrency();
    if (cost) {
        cost->text = canBuy_ ? currency.Format(p.purchaseCost()) : costTextWhenNotPurchasable;
        // Not being purchasable takes precedence over price: the affordable and unaffordable
        // colours apply only while the item can be bought.
        cost->color = !canBuy_ ? costColorWhenNotPurchasable : (canAfford_ ? affordableTextColor : unaffordableTextColor);
    }
    if (buyText) {
        buyText->text = canBuy_ ? (p.isPurchased() ? buttonTextWhenPurchased : buttonTextWhenNotPurchased)
                                : buttonTextWhenNotPurchasable;
    }
}

void UIPurchaseableButton::NormalSetup::Fields(engine::FieldVisitor& v) {
    Setup::Fields(v);
    v("buyText", buyText);
    v("buttonTextWhenNotPurchased", buttonTextWhenNotPurchased);
    v("buttonTextWhenPurchased", buttonTextWhenPurchased);
    v("buttonTextWhenNotPurchasable", buttonTextWhenNotPurchasable);
    v("costTextWhenNotPurchasable", costTextWhenNotPurchasable);
}

void UIPurchaseableButton::RVSetup::Refresh(IPurchasable& p) {
    Setup::Refresh(p);
    // The base refresh disables the button when the player cannot pay, which is the very case this
    // presentation is offered in, so it is enabled again afterwards.
    if (button) button->interactable = true;
    CurrencyReference currency = p.purchaseCurrency();
    if (cost) cost->text = costPrefix + currency.Format(p.purchaseCost()) + costSuffix;
}

void UIPurchaseableButton::RVSetup::Fields(engine::FieldVisitor& v) {
    Setup::Fields(v);
    v("costPrefix", costPrefix);
    v("costSuffix", costSuffix);
}

// ---- 2. The button ------------------------------------------------------------------------------

void UIPurchaseableButton::Fields(engine::FieldVisitor& v) {
    v("adVariant", adVariant.type);
    // The visitor works on an integer copy of the enum. Casting it back afterwards keeps a value
    // the visitor may have written; rvBehaviour is handled the same way.
    std::int32_t mode = static_cast<std::int32_t>(rvMode);
    v("rvMode", mode);
    rvMode = static_cast<RVMode>(mode);
    std::int32_t behaviour = static_cast<std::int32_t>(rvBehaviour);
    v("rvBehaviour", behaviour);
    rvBehaviour = static_cast<RVBehaviour>(behaviour);
    v("rvRequiredUnaffordableSeconds", rvRequiredUnaffordableSeconds);
    v("useDifferentSetupWhenMaxed", useDifferentSetupWhenMaxed);
    v("maxedSetup", maxedSetup);
    v("normalSetup", normalSetup);
    v("rvSetup", rvSetup);
}

// Gives null for an unbound button and for an engine object that has died, so the other methods
// fetch the item through here rather than from the raw pointer.
IPurchasable* UIPurchaseableButton::purchasable() const {
    if (!purchasable_) return nullptr;
    // An item that is an engine object is checked for life; a plain one lives with its owner.
    if (dynamic_cast<engine::Object*>(purchasable_) && !purchasableAlive_) return nullptr;
    return purchasable_;
}

void UIPurchaseableButton::OnCreate() {
    normalSetup.OnCreate();
    rvSetup.OnCreate();
}

// Has no effect until an item has been bound.
void UIPurchaseableButton::OnEnabled() { Refresh(); }

bool UIPurchaseableButton::CanAffordBound() const {
    IPurchasable* item = purchasable();
    return item && CanAfford(*item);
}

void UIPurchaseableButton::SetPurchasableItem(IPurchasable* item) {
    purchasable_ = item;
    // For an item that is not an engine object the cast yields null, and purchasable() then skips
    // the life check.
    purchasableAlive_ = engine::ObjectRef(dynamic_cast<engine::Object*>(item));
    isInitialized = true;
    if (normalSetup.button) {
        // Cleared first so that binding again does not stack handlers, which would make one tap
        // buy more than once. This also drops handlers added by others.
        normalSetup.button->onClick.Clear();
        normalSetup.button->onClick.Add(this, [this] { OnClickNormalButton(); });
    }
    if (rvSetup.button) {
        rvSetup.button->onClick.Clear();
        rvSetup.button->onClick.Add(this, [this] { OnClickRVButton(); });
    }
    if (item) {
        if (CurrencyQuantity* quantity = item->purchaseCurrency().onLocalPlayer()) {
            quantity->onChanged.Add(this, [this] { Refresh(); });
        }
    }
    Refresh();
}

// Chooses the presentation in order: maxed if enabled and reached, then video if CanShowRV allows
// it, else normal.
void UIPurchaseableButton::Refresh() {
    if (isDestroying() || !isInitialized) return;
    IPurchasable* item = purchasable();
    if (!item) return;
    // Records only the moment of change from affordable to unaffordable, so refreshes during the
    // same shortage do not restart the wait. The flag starts as true, so an item that is
    // unaffordable at the first refresh starts the wait there.
    if (previousAffordability && !CanAfford(*item)) unaffordableTime = engine::Time::time();
    if (useDifferentSetupWhenMaxed) {
        // Hidden before the level check, so a button bound to a new item that is not maxed loses
        // the old maxed look.
        SetActive(maxedSetup.Get(), false);
        if (item->isMaxLevel()) {
            rvSetup.Show(false);
            normalSetup.Show(false);
            SetActive(maxedSetup.Get(), true);
            return;
        }
    }
    if (CanShowRV()) {
        rvSetup.Show(true);
        normalSetup.Show(false);
        rvSetup.Refresh(*item);
    } else {
        rvSetup.Show(false);
        normalSetup.Show(true);
        normalSetup.Refresh(*item);
    }
    // Stored last, because the check at the top needs the value from the previous refresh.
    previousAffordability = CanAfford(*item);
}

// More than a query: when no video is ready it requests one and answers false, and the fetch
// callback refreshes the button so the question is asked again.
bool UIPurchaseableButton::CanShowRV() {
    IPurchasable* item = purchasable();
    if (!item || CanAfford(*item) || !item->canBuyPurchasebleItem()) return false;
    if (!Tavik::Core::AdPolicyHooks::IsRewardedAvailable(adVariant, "")) {
        engine::Ref<UIPurchaseableButton> self(this);
        Tavik::Core::AdPolicyHooks::FetchRV(sceneObject(), adVariant, [self] {
            if (self) self->Refresh();
        });
        return false;
    }
    // PURCHASEABLE_CONTROLLED leaves the answer to the item alone. In PURCHASEABLE_CAN_VETO a
    // refusal is final, but consent still goes on to the button's own rvBehaviour.
    switch (rvMode) {
        case RVMode::PURCHASEABLE_CONTROLLED: return item->canOfferRVPurchasebleItem();
        case RVMode::PURCHASEABLE_CAN_VETO:
            if (!item->canOfferRVPurchasebleItem()) return false;
            break;
        case RVMode::BUTTON_CONTROLLED: break;
    }
    switch (rvBehaviour) {
        case RVBehaviour::RV_WHEN_UNAFFORDABLE: return true;
        case RVBehaviour::RV_WHEN_UNAFFORDABLE_FOR_TIME:
            // With a required 5 seconds and a shortage that began at time 10, the video is offered
            // once the clock is past 15.
            return engine::Time::time() - unaffordableTime > rvRequiredUnaffordableSeconds;
        case RVBehaviour::NO_RV: return false;
    }
    // Reached only if rvBehaviour holds a number outside the enumerators, which the cast in Fields
    // permits.
    return false;
}

void UIPurchaseableButton::OnFrame() {
    if (rvMode == RVMode::PURCHASEABLE_CONTROLLED || rvBehaviour != RVBehaviour::RV_WHEN_UNAFFORDABLE_FOR_TIME) return;
    if (rvSetup.isVisible) return;
    // Passing time raises no event, so the end of the wait has to be polled.
    if (engine::Time::time() - unaffordableTime > rvRequiredUnaffordableSeconds) Refresh();
}

void UIPurchaseableButton::OnClickNormalButton() {
    IPurchasable* item = purchasable();
    // Checked again at the click, since the item or the money may have changed after the button
    // was last drawn.
    if (!item || !item->canBuyPurchasebleItem() || !CanAfford(*item)) return;
    // The cost is read and paid before the item levels up, so a price that depends on the level is
    // still the old one.
    if (CurrencyQuantity* quantity = item->purchaseCurrency().onLocalPlayer()) quantity->Subtract(item->purchaseCost());
    CompletePurchase();
    HapticUtil::Haptic(normalSetup.hapticType);
}

void UIPurchaseableButton::OnClickRVButton() {
    IPurchasable* item = purchasable();
    if (!item || !item->canBuyPurchasebleItem()) return;
    // The reward buys a level of the item the video was started for, also when the button has
    // been bound to another one by then.
    engine::Ref<UIPurchaseableButton> self(this);
    // Copied because a later SetPurchasableItem overwrites the member, while the callback must
    // test the item this video was started for.
    engine::ObjectRef itemAlive = purchasableAlive_;
    const bool itemIsObject = dynamic_cast<engine::Object*>(item) != nullptr;
    Tavik::Core::AdPolicyHooks::ShowRewarded(
        adVariant,
        [self, item, itemAlive, itemIsObject](bool watched) {
            // A video not watched to its reward, or a destroyed button, buys nothing.
            if (!watched || !self) return;
            if (itemIsObject && !itemAlive) return;
            // No currency is subtracted on this path; the video takes the place of payment.
            self->CompletePurchaseOf(item);
            HapticUtil::Haptic(self->rvSetup.hapticType);
        },
        "", nullptr);
}

void UIPurchaseableButton::CompletePurchase() {
    IPurchasable* item = purchasable();
    if (!item) return;
    CompletePurchaseOf(item);
}

// Needs a live item, which both callers check first. The purchase comes before the event so that
// listeners see the new level, and the refresh draws the currently bound item, which after a video
// may be a different one.
void UIPurchaseableButton::CompletePurchaseOf(IPurchasable* item) {
    item->BuyPurchaseableItem();
    if (onPurchaseCompleted.Count() > 0) onPurchaseCompleted.Invoke();
    Refresh();
}
