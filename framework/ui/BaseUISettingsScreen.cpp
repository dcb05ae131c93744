/*
 * Keeps two on/off player settings in the preference store and ties them to icon pairs and buttons
 * on a screen. The setters only write; a toggle runs the whole path of read, flip, write, icon
 * update and event, so code that calls a setter directly changes no icon and reaches no listener.
 * Both page links pass through one https check, and a restore press goes to a handler shared by
 * every instance, or to the log when none is installed.
 */
#include "framework/ui/BaseUISettingsScreen.h"

#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/log/Masking.h"
#include "engine/device/Browser.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::UI::BaseUISettingsScreen, UIBaseScreen);

ENGINE_METHOD(Tavik::UI::BaseUISettingsScreen, ToggleSound);
ENGINE_METHOD(Tavik::UI::BaseUISettingsScreen, ToggleHaptics);
ENGINE_METHOD(Tavik::UI::BaseUISettingsScreen, OnPrivacyPolicyClicked);
ENGINE_METHOD(Tavik::UI::BaseUISettingsScreen, OnTermsOfUseClicked);
ENGINE_METHOD(Tavik::UI::BaseUISettingsScreen, OnRestorePurchasesClicked);

namespace Tavik::UI {

namespace {

// The first read of a missing setting stores its default, so the store always shows what the
// game assumed.
bool ReadSetting(const char* key) {
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    if (!store.HasKey(key)) store.SetInt(key, 1);
    // Only 1 counts as on: a stored 2 reads as off, and the next toggle replaces it with 1.
    return store.GetInt(key, 1) == 1;
}

void WriteSetting(const char* key, bool on) { engine::PreferenceStore::Current().SetInt(key, on ? 1 : 0); }

// The two icons get opposite states. Either reference may be empty; the other icon is still
// switched.
void ShowIcons(const engine::Ref<engine::SceneObject>& on, const engine::Ref<engine::SceneObject>& off, bool enabled) {
    if (engine::SceneObject* o = on.Get()) o->SetActive(enabled);
    if (engine::SceneObject* o = off.Get()) o->SetActive(!enabled);
}

}  // namespace

// ---- 1. Stored settings -----------------------------------------------------------------

bool BaseUISettingsScreen::soundEnabled() { return ReadSetting(kSoundEnabledKey); }
void BaseUISettingsScreen::SetSoundEnabled(bool on) { WriteSetting(kSoundEnabledKey, on); }
bool BaseUISettingsScreen::hapticsEnabled() { return ReadSetting(kHapticsEnabledKey); }
void BaseUISettingsScreen::SetHapticsEnabled(bool on) { WriteSetting(kHapticsEnabledKey, on); }

// ---- 3. Operations ----------------------------------------------------------------------

void BaseUISettingsScreen::OnStart() {
    SetHapticsIcon();
    SetSoundIcon();
}

void BaseUISettingsScreen::ToggleSound() {
    // With no stored value, the read first writes 1 and returns true, so the first toggle ends
    // with 0 in the store.
    SetSoundEnabled(!soundEnabled());
    SetSoundIcon();
    // Raised last, so listeners run after the store and the icons have changed. The value is read
    // back from the store, not carried over from the flip.
    onSoundChanged(soundEnabled());
}

void BaseUISettingsScreen::SetSoundIcon() { ShowIcons(soundOn, soundOff, soundEnabled()); }

void BaseUISettingsScreen::ToggleHaptics() {
    SetHapticsEnabled(!hapticsEnabled());
    SetHapticsIcon();
    onHapticsChanged(hapticsEnabled());
}

void BaseUISettingsScreen::SetHapticsIcon() { ShowIcons(hapticsOn, hapticsOff, hapticsEnabled()); }

void BaseUISettingsScreen::OnPrivacyPolicyClicked() { OpenUrl(privacyPolicy); }

void BaseUISettingsScreen::OnTermsOfUseClicked() { OpenUrl(termsOfUse); }

void BaseUISettingsScreen::OnRestorePurchasesClicked() {
    if (restorePurchasesHandler) {
        restorePurchasesHandler();
    } else {
        engine::Debug::Log("restore purchases: no store is connected");
    }
}

void BaseUISettingsScreen::OpenUrl(const std::string& url) {
    // The comparison is case-sensitive, so an upper-case scheme is refused too, as is an empty
    // address.
    if (!url.starts_with("https://")) {
        engine::Debug::LogWarning("BaseUISettingsScreen: refused to open \"" + engine::MaskUrl(url) + "\" (not an https address)");
        return;
    }
    engine::Browser::OpenURL(url);
}

void BaseUISettingsScreen::Fields(engine::FieldVisitor& v) {
    // Without the base call, the inherited panel and startHidden fields would not be visited.
    UIBaseScreen::Fields(v);
    v("privacyPolicy", privacyPolicy);
    v("termsOfUse", termsOfUse);
    v("hasHapticsButton", hasHapticsButton);
    v("hapticsOn", hapticsOn);
    v("hapticsOff", hapticsOff);
    v("hasSoundButton", hasSoundButton);
    v("soundOn", soundOn);
    v("soundOff", soundOff);
    v("hasRestorePurchasesButton", hasRestorePurchasesButton);
    v("restorePurchasesButton", restorePurchasesButton);
}

}  // namespace Tavik::UI
