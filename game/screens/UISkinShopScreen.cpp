/*
 * Runs the skin shop from opening to purchase. Showing the screen clears the "new" badge, puts
 * three other screens away, moves the camera and has each list rebuild its rows from the skin
 * database. A row reads its state from its skin and redraws when that skin's level changes, so a
 * purchase reaches the display through the skin's event and not through the click. Selecting a
 * skin instead refreshes every registered list, because the previously selected row may sit in
 * another category.
 */
#include "game/screens/UISkinShopScreen.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/animation/Methods.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/Currency.h"
#include "game/play/PlayerCharacter.h"
#include "game/play/SimpleCameraFollow.h"
#include "game/screens/UIBoosterScreen.h"
#include "game/screens/UIHudScreen.h"
#include "game/screens/UIHudTimer.h"
#include "game/screens/UIMainScreen.h"
#include "game/screens/UINewStickerNotification.h"
#include "services/AdManager.h"

ENGINE_REGISTER(UISkinShopScreen, UIBaseScreen);
ENGINE_REGISTER(UISkinShopList, engine::Component);
ENGINE_REGISTER(UISkinShopListItem, engine::Component);

namespace {

void SetCameraPreset(const char* preset) {
    if (SimpleCameraFollow* camera = engine::FindObjectOfType<SimpleCameraFollow>()) camera->ApplyPreset(preset);
}

void SetActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

}  // namespace

// ---- 1. UISkinShopScreen ------------------------------------------------------------------

bool UISkinShopScreen::notificationActive() {
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    if (!store.HasKey(kNotificationKey)) store.SetInt(kNotificationKey, 1);
    return store.GetInt(kNotificationKey, 1) == 1;
}

void UISkinShopScreen::SetNotificationActive(bool on) {
    engine::PreferenceStore::Current().SetInt(kNotificationKey, on ? 1 : 0);
}

void UISkinShopScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    SetActive(newNotifcation, notificationActive());
    // The flag is saved as well as shown, so the badge is still lit when the screen is next
    // created, even if the shop was never opened in between.
    UINewStickerNotification::OnShopItemNotification.Add(this, [this] {
        SetNotificationActive(true);
        SetActive(newNotifcation, true);
    });
}

void UISkinShopScreen::Show() {
    UIBaseScreen::Show();
    // Opening the shop counts as having seen the news. Clearing the badge object alone would let
    // the saved flag light it again at the next OnCreate.
    SetNotificationActive(false);
    SetActive(newNotifcation, false);
    if (UIHudScreen* hud = UIHudScreen::instance.Get()) hud->HideInstant();
    if (UIMainScreen* menu = UIMainScreen::instance.Get()) menu->HideInstant();
    if (UIBoosterScreen* boosters = UIBoosterScreen::instance.Get()) boosters->HideInstant();
    SetCameraPreset("shop");
    // Rows are rebuilt at each opening, so they start from the skins' current state.
    for (UISkinShopList* list : sceneObject()->GetComponentsInChildren<UISkinShopList>(true)) list->BuildList();
}

// Mirrors Show: a screen put away there has to be brought back here, along with the default camera
// preset.
void UISkinShopScreen::HideInstant() {
    UIBaseScreen::HideInstant();
    SetCameraPreset("default");
    if (UIHudScreen* hud = UIHudScreen::instance.Get()) hud->Show();
    if (UIMainScreen* menu = UIMainScreen::instance.Get()) menu->Show();
    if (UIBoosterScreen* boosters = UIBoosterScreen::instance.Get()) boosters->Show();
}

void UISkinShopScreen::ClaimFreeGems() {
    Tavik::Ads::AdManager::ShowRewarded(freeGemsAdType, [](bool watched) {
        // Gems are given only for a watched video. The callback captures nothing from the screen,
        // so it does not depend on the shop still being open.
        if (!watched) return;
        if (CurrencyQuantity* gems = Currency::playerGems()) gems->Add(kFreeGems, false, false);
    });
}

void UISkinShopScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("freeGemsAdType", freeGemsAdType);
    v("newNotifcation", newNotifcation);
}

// ---- 2. UISkinShopList --------------------------------------------------------------------

void UISkinShopList::OnCreate() {
    BaseUIList::OnCreate();
    // The static registry is what RefreshAll walks; it outlives any one list, so OnDestroyed has
    // to take the entry out again.
    objects.emplace_back(this);
}

void UISkinShopList::OnDestroyed() {
    // Also sweeps out entries whose reference is already empty.
    std::erase_if(objects, [this](const engine::Ref<UISkinShopList>& list) { return !list || list.Get() == this; });
}

void UISkinShopList::BuildList() {
    BaseUIList::BuildList();
    HoleSkinDatabase* database = HoleSkinDatabase::instance();
    if (!database) return;
    // One pass in database order: if the first and third skins match the category and the second
    // does not, the rows are first, then third. Empty entries are skipped.
    for (const engine::Ref<HoleSkin>& skin : database->list)
        if (skin && skin->shopCategory == shopCategory) AddItem(skin);
}

// Switches tabs by sibling order alone; the other lists are neither deactivated nor rebuilt.
void UISkinShopList::SetAsActiveTab() { transform()->SetAsLastSibling(); }

void UISkinShopList::RefreshAll() {
    for (const engine::Ref<UISkinShopList>& list : objects)
        if (list) list->RefreshListItems();
}

void UISkinShopList::Fields(engine::FieldVisitor& v) {
    BaseUIList::Fields(v);
    v("shopCategory", shopCategory);
}

// ---- 3. UISkinShopListItem ----------------------------------------------------------------

void UISkinShopListItem::OnCreate() {
    if (itemButton) itemButton->onClick.Add(this, [this] { OnClickItem(); });
    if (buyButton) buyButton->onClick.Add(this, [this] { OnClickBuy(); });
}

void UISkinShopListItem::OnAdded(const engine::Ref<HoleSkin>& value) {
    BaseUIListItem::OnAdded(value);
    HoleSkin* s = skin();
    if (!s) return;
    if (buffText) {
        buffText->sceneObject()->SetActive(s->hasBuff);
        if (s->hasBuff) buffText->text = s->BuffToString();
    }
    // Any level change of the skin redraws the row, whichever code caused it.
    s->levelChanged().Add(this, [this] { OnPurchased(); });
}

void UISkinShopListItem::Refresh() {
    BaseUIListItem::Refresh();
    HoleSkin* s = skin();
    if (!s) return;
    if (selectionOutline) selectionOutline->color = s->isSelected() ? selectionColorSelected : selectionColorNormal;
    // Shows the plays still missing: 10 required and 7 played reads "3 PLAYS".
    if (numPlaysText) numPlaysText->text = std::to_string(s->numPlaysRequired - s->numPlays()) + " PLAYS";
    // The counter needs a skin that is not purchaseable and the buy button one that is, so a row
    // does not show both. Skins already owned or unlocked by default show no counter either.
    SetActive(numPlaysDisplay,
              s->numPlaysRequired > 0 && !s->isPurchased() && !s->isPurchaseable() && !s->isUnlockedByDefault);
    if (buyButton) buyButton->sceneObject()->SetActive(s->isPurchaseable());
    if (priceText) priceText->text = s->unlockPrice();
    if (icon) icon->sprite = s->icon;
}

void UISkinShopListItem::OnPurchased() { Refresh(); }

// Success is judged by the level and not by the attempt: going from 0 to 1 returns true, staying
// at 0 returns false. The row is not refreshed here, since the level change does that.
bool UISkinShopListItem::OnClickBuy() {
    HoleSkin* s = skin();
    if (!s || !s->isPurchaseable() || !s->canAffordPurchasebleItem()) return false;
    const int before = s->level();
    s->AttemptToBuy();
    return s->level() > before;
}

void UISkinShopListItem::OnClickItem() {
    HoleSkin* s = skin();
    if (!s) return;
    if (s->isPurchased() || s->isUnlockedByDefault) {
        // The selection must be stored before the refresh, because each row reads isSelected() to
        // colour its outline.
        HoleSkin::SetSelectedSkin(s);
        UISkinShopList::RefreshAll();
        // The player's hole and the round timer are updated only if they exist; the selection
        // stands without them.
        if (PlayerCharacter* hole = PlayerCharacter::localPlayer.Get()) {
            hole->ShowSkin(HoleSkinReference(s->type));
            hole->RefreshScale();
        }
        if (UIHudTimer* timer = UIHudTimer::instance.Get()) timer->SetRoundTime();
        return;
    }
    // A skin not yet owned cannot be selected, so the row pulses whatever stands in the way: the
    // buy button if it can be bought, otherwise the play counter.
    if (anim) anim->Play(s->isPurchaseable() ? "PulseBuyButton" : "PulsePlays", 0, 0.0f);
}

void UISkinShopListItem::Fields(engine::FieldVisitor& v) {
    v("anim", anim);
    v("icon", icon);
    v("selectionOutline", selectionOutline);
    v("selectionColorNormal", selectionColorNormal);
    v("selectionColorSelected", selectionColorSelected);
    v("numPlaysDisplay", numPlaysDisplay);
    v("numPlaysText", numPlaysText);
    v("buyButton", buyButton);
    v("priceText", priceText);
    v("buffText", buffText);
    v("itemButton", itemButton);
}

// The cast pins the pointer to the Show that takes no arguments, so an overload added later would
// not make the name ambiguous.
ENGINE_METHOD_NAMED(UISkinShopScreen, "Show", static_cast<void (UISkinShopScreen::*)()>(&UISkinShopScreen::Show));
ENGINE_METHOD(UISkinShopScreen, ClaimFreeGems);
ENGINE_METHOD(UISkinShopList, SetAsActiveTab);
