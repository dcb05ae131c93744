// UISettingsScreen over the services facade and the consent platform's stand-in: privacy and
// terms each open the consent settings page once (and no web page); without a consent service
// they do nothing; the sound and haptics toggles behave as the base's.

#include "game/screens/UISettingsScreen.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/device/Browser.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "publisher/core/services/Core.h"
#include "tests/services/ServicesFixture.h"

namespace {

using Tavik::UI::BaseUISettingsScreen;

// Looked for in the log to prove that a press opened this page and not some other dialog.
constexpr const char* kSettingsPage = "Consent platform stand-in: consent settings open";

class UISettingsScreenTest : public Tavik::Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // A new store in memory for each test, so a toggle neither reads nor changes a setting
        // left by another.
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        engine::Browser::ClearOpenedUrls();
        // Both events are static and outlive a test, so each test starts without listeners from
        // elsewhere.
        BaseUISettingsScreen::onSoundChanged.Clear();
        BaseUISettingsScreen::onHapticsChanged.Clear();
    }
    void TearDown() override {
        // The toggle test's listeners hold references to vectors local to its body, which are gone
        // by now. A later raise of either event would write through them.
        BaseUISettingsScreen::onSoundChanged.Clear();
        BaseUISettingsScreen::onHapticsChanged.Clear();
        ServicesFixture::TearDown();
    }

    // The icons are assigned while the object is inactive, and the short run after activation lets
    // the screen set them from the store. A stored setting that a test wants to see at start must
    // therefore be written before this call.
    UISettingsScreen* MakeSettings() {
        auto* object = engine::SceneObject::Create("Settings");
        object->SetActive(false);
        auto* screen = object->AddComponent<UISettingsScreen>();
        screen->soundOn = engine::SceneObject::Create("SoundOn");
        screen->soundOff = engine::SceneObject::Create("SoundOff");
        screen->hapticsOn = engine::SceneObject::Create("HapticsOn");
        screen->hapticsOff = engine::SceneObject::Create("HapticsOff");
        object->SetActive(true);
        Run(0.1);
        return screen;
    }
};

TEST_F(UISettingsScreenTest, PrivacyAndTermsEachOpenTheConsentSettingsPageOnce) {
    StartServices();
    Run(1.0);
    UISettingsScreen* screen = MakeSettings();
    auto& consent = Stand().consent();
    // A dialog already open here would be mistaken for one opened by the first button.
    ASSERT_FALSE(consent.IsDialogOpen());

    // The player answers each page before pressing the next button.
    for (void (UISettingsScreen::*click)() : {&UISettingsScreen::OnPrivacyPolicyClicked, &UISettingsScreen::OnTermsOfUseClicked}) {
        // Made anew for each button, so the count below is 1 for both presses and not 2 for the
        // second.
        engine::LogCapture log;
        // dialogsShown() is a running total over the test, so each press is measured against the
        // value just before it.
        const int before = consent.dialogsShown();
        (screen->*click)();
        Run(0.5);
        EXPECT_EQ(consent.dialogsShown(), before + 1);
        EXPECT_EQ(log.Count(engine::LogType::Log, kSettingsPage), 1);
        ASSERT_TRUE(consent.IsDialogOpen());
        // The answer closes the dialog, so the second button starts from the same state as the
        // first.
        ASSERT_TRUE(consent.AnswerDialog(true));
        Run(0.5);
        EXPECT_FALSE(consent.IsDialogOpen());
    }
    EXPECT_TRUE(engine::Browser::openedUrls().empty());
}

TEST_F(UISettingsScreenTest, WithoutAConsentServiceTheButtonsDoNothing) {
    // StartServices() is not called in this test, so the screen runs with no consent service
    // behind it.
    UISettingsScreen* screen = MakeSettings();
    // Before the publisher's services run: the buttons do not start them.
    EXPECT_NO_THROW(screen->OnPrivacyPolicyClicked());
    EXPECT_NO_THROW(screen->OnTermsOfUseClicked());
    EXPECT_FALSE(Mirelo::Core::IsInitialized());
    EXPECT_TRUE(engine::Browser::openedUrls().empty());
}

TEST_F(UISettingsScreenTest, TheTogglesFlipTheStoredSettingTheIconsAndRaiseTheEvents) {
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    // Only sound is written, and before the screen starts. Haptics is left without a stored value
    // so that its default shows.
    store.SetInt("SoundEnabled", 0);
    UISettingsScreen* screen = MakeSettings();
    // At start the icons follow the store: sound off, haptics on (the default).
    EXPECT_FALSE(screen->soundOn->activeSelf());
    EXPECT_TRUE(screen->soundOff->activeSelf());
    EXPECT_TRUE(screen->hapticsOn->activeSelf());
    EXPECT_FALSE(screen->hapticsOff->activeSelf());

    std::vector<bool> sound, haptics;
    // Added once the screen has started, so the vectors hold only what the toggles raise.
    BaseUISettingsScreen::onSoundChanged.Add([&](bool on) { sound.push_back(on); });
    BaseUISettingsScreen::onHapticsChanged.Add([&](bool on) { haptics.push_back(on); });
    screen->ToggleSound();
    screen->ToggleHaptics();
    // The fallback of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(store.GetInt("SoundEnabled", -1), 1);
    EXPECT_EQ(store.GetInt("hapticsEnabled", -1), 0);
    EXPECT_TRUE(screen->soundOn->activeSelf());
    EXPECT_FALSE(screen->soundOff->activeSelf());
    EXPECT_FALSE(screen->hapticsOn->activeSelf());
    EXPECT_TRUE(screen->hapticsOff->activeSelf());
    // A second flip brings haptics back: the store goes to 0 and then 1, and the event carries
    // false and then true. Sound was flipped once, so it has a single true.
    screen->ToggleHaptics();
    EXPECT_EQ(store.GetInt("hapticsEnabled", -1), 1);
    EXPECT_EQ(sound, std::vector<bool>{true});
    EXPECT_EQ(haptics, (std::vector<bool>{false, true}));
}

}  // namespace
