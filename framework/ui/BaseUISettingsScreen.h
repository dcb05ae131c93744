#pragma once
// BaseUISettingsScreen: the base of the game's settings screen. It owns the two player
// settings of the whole game, sound and haptics, kept as integers (1 on, 0 off) under
// "SoundEnabled" and "hapticsEnabled" in the preference store, shows an on and an off icon
// for each, announces changes through two static events, opens the privacy-policy and terms
// pages (https only), and forwards the restore-purchases button.
//
// Sections:
//   1. The stored settings and their events
//   2. Scene fields
//   3. Operations bound to the panel's buttons
//   4. The restore-purchases seam
//
// The settings have no copy in memory: every read goes to the store, and the first read of a
// missing key writes its default (on). Any stored value other than 1 reads as off. The icons
// follow the store at start and after each toggle only.

#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "framework/ui/UIBaseScreen.h"

namespace Tavik::UI {

class BaseUISettingsScreen : public UIBaseScreen {
public:
    // ---- 1. Stored settings -------------------------------------------------------------

    static constexpr const char* kSoundEnabledKey = "SoundEnabled";
    static constexpr const char* kHapticsEnabledKey = "hapticsEnabled";

    static bool soundEnabled();
    static void SetSoundEnabled(bool on);
    static bool hapticsEnabled();
    static void SetHapticsEnabled(bool on);

    // Raised after a toggle, with the setting as stored afterwards.
    static inline engine::Event<bool> onSoundChanged;
    static inline engine::Event<bool> onHapticsChanged;

    // ---- 2. Scene fields ----------------------------------------------------------------

    std::string privacyPolicy = "https://www.vandrel.com/privacy-policy";
    std::string termsOfUse = "https://www.vandrel.com/terms-of-service";
    // Editor-side settings that configure the panel; the base class does not read them.
    bool hasHapticsButton = false;
    engine::Ref<engine::SceneObject> hapticsOn;
    engine::Ref<engine::SceneObject> hapticsOff;
    bool hasSoundButton = false;
    engine::Ref<engine::SceneObject> soundOn;
    engine::Ref<engine::SceneObject> soundOff;
    bool hasRestorePurchasesButton = false;
    engine::Ref<engine::SceneObject> restorePurchasesButton;

    // ---- 3. Operations ------------------------------------------------------------------

    void OnStart() override;
    virtual void ToggleSound();
    virtual void SetSoundIcon();
    virtual void ToggleHaptics();
    virtual void SetHapticsIcon();
    virtual void OnPrivacyPolicyClicked();
    virtual void OnTermsOfUseClicked();
    virtual void OnRestorePurchasesClicked();

    void Fields(engine::FieldVisitor& v) override;

    // ---- 4. Seams -----------------------------------------------------------------------

    // The purchases facade lives above the framework; it installs its restore operation here
    // when it is created. Until then the button has no store to ask, which is logged.
    static inline std::function<void()> restorePurchasesHandler;

protected:
    // Opens an https address in the system browser; anything else is logged and refused, so
    // a mistyped or tampered setting never reaches the browser.
    static void OpenUrl(const std::string& url);
};

}  // namespace Tavik::UI
