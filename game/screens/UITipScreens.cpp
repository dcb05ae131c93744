/*
 * Runs four independent pieces of the menu. The intro panel closes itself at creation when its
 * stored preference says it is done. The tip screen publishes itself as the current instance, and
 * the start screen passes its click to the framework. The offer follows the begin and expire
 * events of a timed upgrade, and its click leads through a rewarded video to the upgrade manager.
 */
#include "game/screens/UITipScreens.h"

#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"
#include "services/AdManager.h"
#include "world/progression/TimedUpgrade.h"
#include "world/progression/TimedUpgradeManager.h"

ENGINE_REGISTER(ScreenFTUE, UIBaseScreen);
ENGINE_REGISTER(UIPreGameTip, UIBaseScreen);
ENGINE_REGISTER(UIStartScreen, Tavik::UI::BaseUIStartScreen);
ENGINE_REGISTER(UIAutoClickOffer, engine::Component);

ENGINE_METHOD(ScreenFTUE, OnClickFTUEButton);
ENGINE_METHOD(UIAutoClickOffer, OnClick);

// ---- 1. ScreenFTUE ------------------------------------------------------------------------

bool ScreenFTUE::hasCompletedFTUE() { return engine::PreferenceStore::Current().GetInt(kPreferenceKey, 0) == 1; }

// Writes 1 or 0. The reader accepts exactly 1, so a missing key counts as not completed.
void ScreenFTUE::SetHasCompletedFTUE(bool value) {
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    store.SetInt(kPreferenceKey, value ? 1 : 0);
    store.Save();
}

void ScreenFTUE::OnCreate() {
    UIBaseScreen::OnCreate();
    if (hasCompletedFTUE()) HideInstant();
}

void ScreenFTUE::OnClickFTUEButton() {
    SetHasCompletedFTUE(true);
    HideInstant();
}

// ---- 2. UIPreGameTip ----------------------------------------------------------------------

void UIPreGameTip::OnCreate() {
    UIBaseScreen::OnCreate();
    instance = this;
}

void UIPreGameTip::Show() {
    UIBaseScreen::Show();
    // Set again on showing, so with several such screens the instance is the one shown last.
    instance = this;
}

// ---- 3. UIStartScreen ---------------------------------------------------------------------

void UIStartScreen::OnClickStart() { BaseUIStartScreen::OnClickStart(); }

// ---- 4. UIAutoClickOffer ------------------------------------------------------------------

void UIAutoClickOffer::OnStart() {
    // Looked up once; OnClick relies on the result through hasUpgrade_.
    TimedUpgrade* upgrade = TimedUpgradeManager::Get(id);
    hasUpgrade_ = upgrade != nullptr;
    if (!upgrade) {
        engine::Debug::LogWarning("The timed offer \"" + id + "\" has no timed booster of that id: it stays hidden");
        Hide();
        return;
    }
    // From here on the upgrade's events drive visibility, not the click: a watched video does not
    // hide the offer directly.
    upgrade->onBegin.Add(this, [this] { Hide(); });
    upgrade->onExpire.Add(this, [this] { Show(); });
}

void UIAutoClickOffer::OnClick() {
    if (!hasUpgrade_) return;
    engine::Ref<UIAutoClickOffer> self(this);
    Tavik::Ads::AdManager::ShowRewarded(adType, [self](bool watched) {
        // Offer and manager are fetched when the video ends, since either may have disappeared
        // while it played. An unwatched video adds nothing.
        UIAutoClickOffer* offer = self.Get();
        TimedUpgradeManager* manager = TimedUpgradeManager::instance();
        if (watched && offer && manager) manager->Add(offer->id, offer->timeToAdd, /*permament=*/false);
    });
}

void UIAutoClickOffer::Show() { sceneObject()->SetActive(true); }

void UIAutoClickOffer::Hide() { sceneObject()->SetActive(false); }

void UIAutoClickOffer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("id", id);
    v("timeToAdd", timeToAdd);
    v("adType", adType);
}
