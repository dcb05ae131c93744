// BaseUISettingsScreen and BaseUIStartScreen: the stored sound and haptics settings, their
// icons and events, the links and the restore button; the start screen's reaction to the
// game's events, its start button and its delayed hint.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/device/Browser.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/ui/BaseUISettingsScreen.h"
#include "framework/ui/BaseUIStartScreen.h"
#include "game/core/GameEvents.h"
#include "tests/framework/ui/ScreenFixture.h"

namespace {

using engine::PreferenceStore;
using framework_testing::ScreenFixture;
using Tavik::UI::BaseUISettingsScreen;
using Tavik::UI::BaseUIStartScreen;

// ---- Settings ---------------------------------------------------------------------------

class SettingsScreenTest : public ScreenFixture {
protected:
    // The events, the restore handler and the list of opened addresses are static and outlive a
    // test, so each test begins by emptying them.
    SettingsScreenTest() {
        BaseUISettingsScreen::onSoundChanged.Clear();
        BaseUISettingsScreen::onHapticsChanged.Clear();
        BaseUISettingsScreen::restorePurchasesHandler = nullptr;
        engine::Browser::ClearOpenedUrls();
    }
    // A handler installed by a test captures one of its local variables by reference, so it must
    // not stay installed after the test ends.
    ~SettingsScreenTest() override { BaseUISettingsScreen::restorePurchasesHandler = nullptr; }

    // The icons are assigned in the configure callback, which runs while the screen's object is
    // still inactive and so before its creation callback.
    BaseUISettingsScreen* MakeSettings() {
        return MakeScreen<BaseUISettingsScreen>(true, true, [this](BaseUISettingsScreen& s) {
            s.soundOn = soundOn;
            s.soundOff = soundOff;
            s.hapticsOn = hapticsOn;
            s.hapticsOff = hapticsOff;
        });
    }
    PreferenceStore& Store() { return PreferenceStore::Current(); }

    // These initialisers run after the base fixtures are constructed, so the engine exists by the
    // time the icon objects are created. The icons start active, which means an icon found
    // inactive was switched off by the screen.
    engine::SceneObject* soundOn = engine::SceneObject::Create("SoundOn");
    engine::SceneObject* soundOff = engine::SceneObject::Create("SoundOff");
    engine::SceneObject* hapticsOn = engine::SceneObject::Create("HapticsOn");
    engine::SceneObject* hapticsOff = engine::SceneObject::Create("HapticsOff");
};

TEST_F(SettingsScreenTest, AFreshInstallReadsOnAndPersistsTheDefault) {
    // Must come before the first read, because reading the setting is what writes the default.
    EXPECT_FALSE(Store().HasKey("SoundEnabled"));
    EXPECT_TRUE(BaseUISettingsScreen::soundEnabled());
    // The fallback of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(Store().GetInt("SoundEnabled", -1), 1);
    EXPECT_TRUE(BaseUISettingsScreen::hapticsEnabled());
    // This key begins with a lower-case letter, unlike "SoundEnabled". Changing the spelling of
    // either would lose the values already stored under it.
    EXPECT_EQ(Store().GetInt("hapticsEnabled", -1), 1);
}

TEST_F(SettingsScreenTest, StoredValuesOtherThanOneReadAsOff) {
    struct Case {
        int stored;
        bool reads;
    };
    for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
        Store().SetInt("SoundEnabled", c.stored);
        EXPECT_EQ(BaseUISettingsScreen::soundEnabled(), c.reads) << c.stored;
    }
    // A stored 2 reads as off, so the toggle turns sound on and writes a plain 1. Afterwards the
    // store holds a normal value again.
    Store().SetInt("SoundEnabled", 2);
    MakeSettings()->ToggleSound();
    EXPECT_EQ(Store().GetInt("SoundEnabled", -1), 1);
}

TEST_F(SettingsScreenTest, IconsFollowTheStoreAtStartAndAfterEachToggle) {
    // Stored before the screen is built, so the icons have to take it up at start. Haptics has no
    // stored value and so shows its default, on.
    Store().SetInt("SoundEnabled", 0);
    BaseUISettingsScreen* screen = MakeSettings();
    Frames(1);  // start
    EXPECT_FALSE(soundOn->activeSelf());
    EXPECT_TRUE(soundOff->activeSelf());
    EXPECT_TRUE(hapticsOn->activeSelf());
    EXPECT_FALSE(hapticsOff->activeSelf());

    // Without subscribers the toggle still stores and updates the icons.
    screen->ToggleSound();
    EXPECT_EQ(Store().GetInt("SoundEnabled", -1), 1);
    EXPECT_TRUE(soundOn->activeSelf());
    EXPECT_FALSE(soundOff->activeSelf());

    // A change made elsewhere shows only at the next toggle.
    BaseUISettingsScreen::SetSoundEnabled(false);
    EXPECT_TRUE(soundOn->activeSelf());
}

TEST_F(SettingsScreenTest, TogglingHapticsTwiceRestoresItAndRaisesBothValues) {
    BaseUISettingsScreen* screen = MakeSettings();
    std::vector<bool> raised;
    BaseUISettingsScreen::onHapticsChanged.Add([&](bool on) { raised.push_back(on); });
    screen->ToggleHaptics();
    EXPECT_EQ(Store().GetInt("hapticsEnabled", -1), 0);
    EXPECT_TRUE(hapticsOff->activeSelf());
    screen->ToggleHaptics();
    EXPECT_EQ(Store().GetInt("hapticsEnabled", -1), 1);
    // Subscribers receive the new value: false from the first toggle, true from the second.
    EXPECT_EQ(raised, (std::vector<bool>{false, true}));
}

TEST_F(SettingsScreenTest, LinksOpenOnlyHttpsAddressesAndRestoreGoesToTheInstalledStore) {
    BaseUISettingsScreen* screen = MakeSettings();
    int restores = 0;
    {
        // The inner block ends this capture before the second one below starts, so the two sets of
        // messages stay apart.
        engine::LogCapture log;
        screen->OnRestorePurchasesClicked();  // nothing installed yet: logged, no effect
        EXPECT_TRUE(log.Contains("restore purchases"));
    }
    BaseUISettingsScreen::restorePurchasesHandler = [&] { ++restores; };
    screen->privacyPolicy = "https://example.org/privacy";
    screen->termsOfUse = "https://example.org/terms";
    screen->OnPrivacyPolicyClicked();
    screen->OnTermsOfUseClicked();
    screen->OnRestorePurchasesClicked();
    EXPECT_EQ(engine::Browser::openedUrls(),
              (std::vector<std::string>{"https://example.org/privacy", "https://example.org/terms"}));
    EXPECT_EQ(restores, 1);

    engine::LogCapture log;
    // Each address is refused with one warning, giving 4 in all, and the two links opened earlier
    // remain the only ones. Plain http is refused just like the other schemes and the empty
    // string.
    for (const char* bad : {"", "javascript:alert(1)", "file:///etc/passwd", "http://example.org/terms"}) {
        screen->termsOfUse = bad;
        screen->OnTermsOfUseClicked();
    }
    EXPECT_EQ(engine::Browser::openedUrls().size(), 2u);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "refused"), 4);
}

// ---- Start screen -----------------------------------------------------------------------

class StartScreenTest : public ScreenFixture {
protected:
    // The game state, its events and its hooks are global, so every test starts from INIT with no
    // subscribers left from an earlier one.
    StartScreenTest() {
        GameEvents::state = GameEvents::State::INIT;
        GameEvents::onReset.Clear();
        GameEvents::onEnterGameplay.Clear();
        GameEvents::hooks = {};
    }
    // Subscribers are dropped again here because a handler added in a test captures that test's
    // locals.
    ~StartScreenTest() override {
        GameEvents::onReset.Clear();
        GameEvents::onEnterGameplay.Clear();
        GameEvents::state = GameEvents::State::INIT;
    }

    // The hand pointer is an object of its own outside the screen, so activeSelf on it reports
    // only what was done to the hand itself.
    BaseUIStartScreen* MakeStart() {
        hand = engine::SceneObject::Create("Hand");
        return MakeScreen<BaseUIStartScreen>(true, true, [this](BaseUIStartScreen& s) { s.handPointer = hand; });
    }

    engine::SceneObject* hand = nullptr;
};

TEST_F(StartScreenTest, ShowsOnResetHidesOnGameplayAndStartsTheRound) {
    BaseUIStartScreen* screen = MakeStart();
    // Creation alone hides the hand; no frame has run yet.
    EXPECT_FALSE(hand->activeSelf());
    GameEvents::EnterReset(false);
    EXPECT_TRUE(screen->isVisible());
    Frames(1);

    engine::LogCapture log;
    screen->OnClickStart();
    EXPECT_TRUE(log.Contains("on click start"));
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
    EXPECT_FALSE(panel->activeSelf());  // the quick hide
    // The panel is already off, yet the screen still counts as closing: the hide clip lasts 0.5 s
    // and no frame has run since the click.
    EXPECT_TRUE(screen->isAnimatingClosed);
}

TEST_F(StartScreenTest, ClickWhilePlayingOnlyLogs) {
    BaseUIStartScreen* screen = MakeStart();
    // Writing the state directly raises no event, so any event counted below could only come from
    // the click.
    GameEvents::state = GameEvents::State::PLAYING;
    int gameplayEvents = 0;
    GameEvents::onEnterGameplay.Add([&] { ++gameplayEvents; });
    engine::LogCapture log;
    screen->OnClickStart();
    EXPECT_EQ(log.Count(engine::LogType::Log, "on click start"), 1);
    EXPECT_EQ(gameplayEvents, 0);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
}

TEST_F(StartScreenTest, HintComesFiveRealSecondsAfterTheShowClipEvenAfterAQuickStart) {
    BaseUIStartScreen* screen = MakeStart();
    GameEvents::EnterReset(false);
    PastClip();  // the show clip ends; the hint is due 5 s of real time later
    EXPECT_FALSE(hand->activeSelf());
    GameEvents::EnterGameplay();  // hides the screen before the hint is due
    // The show clip ends at about 0.5 s, which makes the hint due near 5.5 s. PastClip ran 5
    // frames of 0.125 s, so this stops at 0.625 + 4.0 = 4.625 s, still too early, and the next run
    // reaches 6.125 s, past the due time.
    engine.RunFor(4.0f, framework_testing::kFrame);
    EXPECT_FALSE(hand->activeSelf());
    engine.RunFor(1.5f, framework_testing::kFrame);
    EXPECT_TRUE(hand->activeSelf());  // switched on inside the hidden panel

    // Another reset takes the hint away again while bringing the screen back.
    GameEvents::EnterReset(false);
    EXPECT_FALSE(hand->activeSelf());
    EXPECT_TRUE(screen->isVisible());
}

TEST_F(StartScreenTest, ADestroyedStartScreenIsNoLongerCalled) {
    BaseUIStartScreen* screen = MakeStart();
    GameEvents::EnterReset(false);
    PastClip();
    engine::Destroy(screen->sceneObject());
    // Destroy takes effect at the end of a frame, so one has to pass before the events are raised.
    Frames(1);
    GameEvents::EnterGameplay();
    GameEvents::EnterReset(true);
    // Six seconds is longer than the hint's delay of five, so a hint still waiting when the screen
    // was destroyed would have shown the hand by now. The subscriber count of 0 shows that the
    // screen removed its own handler.
    engine.RunFor(6.0f, framework_testing::kFrame);
    EXPECT_EQ(GameEvents::onReset.Count(), 0u);
    EXPECT_FALSE(hand->activeSelf());
}

}  // namespace
