#pragma once
// The skin shop: the screen (UISkinShopScreen), one list per shop category (UISkinShopList)
// and one row per skin (UISkinShopListItem).
//
// Sections:
//   1. UISkinShopScreen (badge, camera preset, the free-gems video)
//   2. UISkinShopList (rows of one category, in database order)
//   3. UISkinShopListItem (one skin: selection outline, play counter, buy button, buff)
//
// A row buys with its buy button: the skin is levelled up and its price taken only when it is
// purchaseable and the player can afford it; otherwise nothing changes.
//
// Main thread only.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/BaseUIList.h"
#include "framework/ui/UIBaseScreen.h"
#include "game/meta/HoleSkin.h"

namespace engine {
class Animator;
class SceneObject;
class UIButton;
class UIImage;
class UIText;
}  // namespace engine

// ---- 1. UISkinShopScreen ------------------------------------------------------------------

class UISkinShopScreen : public UIBaseScreen {
public:
    static constexpr const char* kNotificationKey = "Shop.NotificationActive";
    static constexpr int kFreeGems = 5;

    static inline engine::Ref<UISkinShopScreen> instance;

    Tavik::Ads::AdVariantReference freeGemsAdType;
    engine::Ref<engine::SceneObject> newNotifcation;

    void OnCreate() override;
    void Show() override;
    void HideInstant() override;
    void ClaimFreeGems();

    // The saved badge state; a missing key is written as shown.
    static bool notificationActive();
    static void SetNotificationActive(bool on);

    void Fields(engine::FieldVisitor& v) override;
};

// ---- 3. UISkinShopListItem ----------------------------------------------------------------

class UISkinShopListItem : public Tavik::UI::BaseUIListItem<engine::Ref<HoleSkin>> {
public:
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::UIImage> selectionOutline;
    engine::Color selectionColorNormal = engine::Color::white();
    engine::Color selectionColorSelected = engine::Color(0.2f, 0.9f, 0.3f, 1.0f);
    engine::Ref<engine::SceneObject> numPlaysDisplay;
    engine::Ref<engine::UIText> numPlaysText;
    engine::Ref<engine::UIButton> buyButton;
    engine::Ref<engine::UIText> priceText;
    engine::Ref<engine::UIText> buffText;
    engine::Ref<engine::UIButton> itemButton;

    HoleSkin* skin() const { return data.Get(); }

    void OnCreate() override;
    void OnAdded(const engine::Ref<HoleSkin>& value) override;
    void Refresh() override;
    void OnPurchased();
    void OnClickItem();
    // The buy button: pays and levels the skin up when it is purchaseable and affordable;
    // false (nothing taken) otherwise.
    bool OnClickBuy();

    void Fields(engine::FieldVisitor& v) override;
};

// ---- 2. UISkinShopList --------------------------------------------------------------------

class UISkinShopList : public Tavik::UI::BaseUIList<UISkinShopListItem, engine::Ref<HoleSkin>> {
public:
    static inline std::vector<engine::Ref<UISkinShopList>> objects;

    HoleSkin::ShopCategory shopCategory = HoleSkin::ShopCategory::NOOB;

    void OnCreate() override;
    void OnDestroyed() override;
    void BuildList() override;
    void SetAsActiveTab();
    static void RefreshAll();

    void Fields(engine::FieldVisitor& v) override;
};
