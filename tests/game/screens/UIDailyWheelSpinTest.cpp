// The daily wheel: the rarity choice with a scripted random source, the spin on the manual
// clock (two turns, the slow-down, the stop on the sector, one payment), the countdown, the due
// test across a restart under two cultures (one writing "." between hours and minutes), and a
// run killed in the middle of a spin.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/loop/DateTime.h"
#include "engine/math/Mathf.h"
#include "engine/resources/SceneFile.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/Currency.h"
#include "engine/resources/Application.h"
#include "game/core/GameEvents.h"
#include "game/meta/WheelUnlockable.h"
#include "game/screens/UIDailyWheelSpin.h"
#include "tests/game/GameSceneFixture.h"
#include "tests/game/GameServicesFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

using Rarity = WheelUnlockable::WheelRarity;
using Type = WheelUnlockable::UnlockableType;

// ---- The prize choice ------------------------------------------------------------------------

class WheelChoiceTest : public engine::testing::LoggedEngineFixture {
protected:
    // The choice looks at the rarity alone, so the sector's other fields keep their defaults.
    engine::Ref<WheelUnlockable> Sector(const char* name, Rarity rarity) {
        WheelUnlockable* sector = engine::SceneObject::Create(name)->AddComponent<WheelUnlockable>();
        sector->wheelRarity = rarity;
        return engine::Ref<WheelUnlockable>(sector);
    }
};

TEST_F(WheelChoiceTest, TheRarityIsChosenByWeightThenASectorOfIt) {
    const std::vector<UIDailyWheelSpin::SpinProbablity> weights = {{"COMMON", Rarity::COMMON, 1.0f},
                                                                   {"RARE", Rarity::RARE, 0.5f}};
    // This list has no COMMON and no weight above 0.5, so r 0.9 leaves no candidate and the
    // largest weight, RARE, is used.
    const std::vector<UIDailyWheelSpin::SpinProbablity> low = {{"RARE", Rarity::RARE, 0.5f},
                                                               {"AMAZING", Rarity::AMAZING, 0.2f}};
    const auto common = Sector("common", Rarity::COMMON);
    const auto rare = Sector("rare", Rarity::RARE);
    const auto amazing = Sector("amazing", Rarity::AMAZING);
    const std::vector<engine::Ref<WheelUnlockable>> both = {common, rare, amazing};
    const std::vector<engine::Ref<WheelUnlockable>> noRare = {amazing, common};
    const std::vector<engine::Ref<WheelUnlockable>> noCommon = {amazing};
    struct Case {
        const char* name;
        const std::vector<UIDailyWheelSpin::SpinProbablity>& weights;
        const std::vector<engine::Ref<WheelUnlockable>>& sectors;
        float r;
        std::vector<int> picks;  // the scripted answers, in draw order
        WheelUnlockable* expected;
        int errors;
    };
    // The last two rows follow the fallbacks. RARE is chosen but has no sector, so a COMMON sector
    // is taken; where that is missing too, any sector will do and one error is logged.
    const Case cases[] = {
        {"r 0.3, first candidate", weights, both, 0.3f, {0, 0}, common.Get(), 0},
        {"r 0.3, second candidate", weights, both, 0.3f, {1, 0}, rare.Get(), 0},
        {"r 0.7 only COMMON", weights, both, 0.7f, {0, 0}, common.Get(), 0},
        {"r above every weight: the largest", low, both, 0.9f, {0}, rare.Get(), 0},
        {"no sector of the rarity: COMMON", weights, noRare, 0.3f, {1, 0}, common.Get(), 0},
        {"no COMMON either: any sector", low, noCommon, 0.9f, {0}, amazing.Get(), 1},
    };
    for (const Case& c : cases) {
        log.Clear();
        std::size_t next = 0;
        std::vector<int> bounds;
        // The source notes each bound it is asked for. Past the end of the script it answers 0,
        // which is a valid index for any list that is not empty.
        WheelUnlockable* chosen = UIDailyWheelSpin::ChoosePrize(c.weights, c.sectors, c.r, [&](int n) {
            bounds.push_back(n);
            return next < c.picks.size() ? c.picks[next++] : 0;
        });
        EXPECT_EQ(chosen, c.expected) << c.name;
        EXPECT_EQ(log.Count(engine::LogType::Error, "no COMMON sector"), c.errors) << c.name;
        // A bound of 0 would mean a draw from an empty list.
        for (int n : bounds) EXPECT_GT(n, 0) << c.name;
    }
    // r 0.3 draws among two rarities, r 0.7 among one.
    std::vector<int> bounds;
    UIDailyWheelSpin::ChoosePrize(weights, both, 0.3f, [&](int n) { return bounds.push_back(n), 0; });
    UIDailyWheelSpin::ChoosePrize(weights, both, 0.7f, [&](int n) { return bounds.push_back(n), 0; });
    // Each call draws a rarity and then a sector: 2 rarities and 1 sector for r 0.3, then 1 and 1
    // for r 0.7.
    EXPECT_EQ(bounds, (std::vector<int>{2, 1, 1, 1}));
    EXPECT_EQ(UIDailyWheelSpin::ChoosePrize(weights, {}, 0.3f, [](int) { return 0; }), nullptr);
}

// Hours are not wrapped into days, so 30 hours stay "30hr", and the sign is dropped, so 59 seconds
// overdue read the same as 59 seconds left.
TEST(WheelClockTest, TheCountdownShowsTwoDigitsAndTotalHours) {
    using engine::TimeSpan;
    const struct {
        TimeSpan remaining;
        const char* text;
    } cases[] = {
        {TimeSpan::FromSeconds(3 * 3600 + 7 * 60 + 9), "03hr:07m:09s"},
        {TimeSpan::FromSeconds(0), "00hr:00m:00s"},
        {TimeSpan::FromSeconds(30 * 3600 + 5), "30hr:00m:05s"},  // a saved time ahead of the clock
        {-TimeSpan::FromSeconds(59), "00hr:00m:59s"},
    };
    for (const auto& c : cases) EXPECT_EQ(WheelClock::CountdownText(c.remaining), c.text);
}

// ---- The wheel on the game's scene ------------------------------------------------------------

class UIDailyWheelSpinTest : public GameSceneFixture {
protected:
    // The clock is set in the constructor, which runs before any scene loads, so the wheel never
    // sees the real time.
    UIDailyWheelSpinTest() { engine::DateTime::SetUtcNowForTests(engine::DateTime(2026, 12, 28, 7, 30, 0, 0, engine::DateTimeKind::Utc)); }
    // Objects are destroyed while their store is still current. The empty in-memory store then
    // keeps saved spins from reaching the next test.
    ~UIDailyWheelSpinTest() override {
        DestroyAllObjects();
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        engine::DateTime::UseSystemClock();
    }
    static UIDailyWheelSpin& Wheel() { return *UIDailyWheelSpin::instance; }
    // A prize may be gems or cash, so the sum shows a payment of either kind.
    static double Wallet() { return Currency::playerGems()->amount() + Currency::playerMoney()->amount(); }
    // A run ends and a new one starts on the same store file.
    void Restart(const std::filesystem::path& file) {
        // The order matters: save what the old run wrote, destroy its objects while their store is
        // still open, clear the statics, and only then open the file again. The new scene can then
        // know the past only from the file.
        engine::PreferenceStore::Current().Save();
        DestroyAllObjects();
        ResetGameStatics();
        UIDailyWheelSpin::instance = nullptr;
        auto reopened = engine::PreferenceStore::Open(file);
        ASSERT_TRUE(reopened.ok());
        engine::PreferenceStore::SetCurrent(std::move(reopened.value()));
        LoadScene(0);
    }
    void OpenStore(const std::filesystem::path& file) {
        auto store = engine::PreferenceStore::Open(file);
        ASSERT_TRUE(store.ok());
        engine::PreferenceStore::SetCurrent(std::move(store.value()));
    }
    static float Angle() { return Wheel().wheelObjet->localEulerAngles().z; }
};

TEST_F(UIDailyWheelSpinTest, ASpinTurnsTwiceSlowsDownAndStopsOnItsSectorPayingOnce) {
    LoadScene(0);
    ASSERT_TRUE(UIDailyWheelSpin::ShowWheelToPlayer());
    EXPECT_TRUE(Wheel().newNotification->activeSelf());
    Wheel().Show();
    EXPECT_FALSE(Wheel().newNotification->activeSelf());
    EXPECT_TRUE(Wheel().ableToSpin->activeSelf());
    const double before = Wallet();
    Wheel().StartSpin();
    ASSERT_TRUE(Wheel().isSpinning());
    // The prize is fixed as soon as the spin starts, before any frame has run; the turning only
    // leads to it.
    WheelUnlockable* prize = Wheel().spinPrize();
    ASSERT_NE(prize, nullptr);
    const int amount = prize->unlockableType == Type::GEMS ? prize->gemReward : prize->cashReward;
    EXPECT_FALSE(Wheel().closeButton->activeSelf());
    EXPECT_TRUE(Wheel().spinning->activeSelf());

    // Full speed (500 degrees a second) until two whole turns are done, then slower and slower.
    const float fullStep = 500.0f / 60.0f;
    // The count begins at the wheel's present angle, so 720 means two turns from angle zero and
    // not from where the wheel stood.
    float turned = Angle(), last = Angle(), slowest = fullStep;
    for (int frames = 0; Wheel().isSpinning() && frames < 60 * 10; ++frames) {
        Frames(1);
        // Repeat handles the wrap at 360: from 355 to 3.3 the plain difference is -351.7, which
        // becomes a step of 8.3.
        const float step = engine::Mathf::Repeat(Angle() - last, 360.0f);
        // Full speed is required only for steps that end inside the first two turns, as the
        // slow-down may begin in the frame that crosses 720.
        if (turned + step < 720.0f) {
            ASSERT_NEAR(step, fullStep, 0.01f) << "slowed at " << turned << " degrees";
        }
        slowest = std::min(slowest, step);
        turned += step;
        last = Angle();
    }
    ASSERT_FALSE(Wheel().isSpinning());
    EXPECT_LT(slowest, fullStep / 4.0f) << "the wheel never slowed down";
    EXPECT_GE(turned, 720.0f);
    // After two turns any sector is less than one more turn away; the extra 30 degrees are
    // tolerance.
    EXPECT_LT(turned, 720.0f + 360.0f + 30.0f);
    // DeltaAngle takes the short way round, so 359.5 and 0.2 count as 0.7 apart.
    EXPECT_LE(std::fabs(engine::Mathf::DeltaAngle(Angle(), prize->targetZRot)), 1.0f);
    EXPECT_EQ(Wallet(), before + amount);
    EXPECT_EQ(Wheel().lastPrize(), prize->PrizeText());
    EXPECT_TRUE(Wheel().closeButton->activeSelf());
    EXPECT_TRUE(Wheel().cooldown->activeSelf());
    EXPECT_FALSE(UIDailyWheelSpin::ShowWheelToPlayer());
    // Two more seconds of frames would show a prize that is paid again after the stop.
    Frames(120);
    EXPECT_EQ(Wallet(), before + amount);
    // Only the start of the text is compared, because the seconds depend on how long the spin
    // took.
    EXPECT_EQ(Wheel().countdown->text.rfind("23hr:59m:", 0), 0u) << Wheel().countdown->text;
}

// Runs the wheel's spin to its stop; false when it never stopped.
bool SpinToTheStop(engine::Engine& engine) {
    // The limit of 20 seconds at 60 frames a second makes a wheel that never stops fail the test
    // instead of hanging it.
    for (int i = 0; i < 60 * 20 && UIDailyWheelSpin::instance->isSpinning(); ++i) engine.RunFrames(1, 1.0f / 60.0f);
    return !UIDailyWheelSpin::instance->isSpinning();
}

class UIDailyWheelSpinVideoTest : public GameServicesFixture {};

// In the cooldown state a watched video spins at once and starts the 24 hours again; a
// cancelled one changes nothing.
TEST_F(UIDailyWheelSpinVideoTest, AWatchedVideoSpinsAgainAndACancelledOneChangesNothing) {
    LoadScene(0);
    UIDailyWheelSpin& wheel = *UIDailyWheelSpin::instance;
    wheel.Show();
    wheel.StartSpin();
    for (int i = 0; i < 60 * 20 && wheel.isSpinning(); ++i) Frames(1);
    ASSERT_TRUE(wheel.cooldown->activeSelf());
    // The hour makes the second spin's saved time differ from the first, and lets the countdown's
    // return to 23 hours prove a fresh start.
    Run(3600.0);  // an hour later
    Frames(1);
    const std::string firstSpin = engine::PreferenceStore::Current().GetString("LastClickedTime");
    const double wallet = Currency::playerGems()->amount() + Currency::playerMoney()->amount();

    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Closed);
    wheel.RV_ResetWheel();
    Frames(60 * 4);
    EXPECT_FALSE(wheel.isSpinning());
    EXPECT_EQ(engine::PreferenceStore::Current().GetString("LastClickedTime"), firstSpin);
    EXPECT_TRUE(wheel.cooldown->activeSelf());

    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Rewarded);
    Frames(30);  // the next video loads
    wheel.RV_ResetWheel();
    bool spun = false;
    // The spin begins only after the video, so a wheel at rest may mean "not yet". The loop ends
    // once the wheel has been seen spinning and has stopped again.
    for (int i = 0; i < 60 * 20 && !(spun && !wheel.isSpinning()); ++i) {
        Frames(1);
        spun = spun || wheel.isSpinning();
    }
    ASSERT_TRUE(spun);
    // The closed video counts as a call too, so two are expected.
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 2u);
    EXPECT_NE(engine::PreferenceStore::Current().GetString("LastClickedTime"), firstSpin);
    EXPECT_GT(Currency::playerGems()->amount() + Currency::playerMoney()->amount(), wallet);
    EXPECT_TRUE(wheel.countdown->text.rfind("23hr:59m:", 0) == 0) << wheel.countdown->text;
}

// A culture that writes "." between hours, minutes and seconds, as some languages do.
engine::Culture DotTimeCulture() {
    engine::Culture culture;
    culture.name = "xx-DOT";
    culture.dateSeparator = ".";
    culture.timeSeparator = ".";
    culture.shortDatePattern = "dd/MM/yyyy";
    // The ":" in the pattern stands for the culture's time separator, so 07:30:00 is written
    // 07.30.00 here.
    culture.longTimePattern = "HH:mm:ss";
    return culture;
}

TEST_F(UIDailyWheelSpinTest, OneSpinADayAcrossRestartsUnderEveryCulture) {
    const engine::Culture dot = DotTimeCulture();
    for (const engine::Culture* culture : {&engine::Culture::Invariant(), &dot}) {
        SCOPED_TRACE(culture->name.empty() ? "invariant" : culture->name);
        const engine::ScopedCulture scoped(*culture);
        const engine::testing::TempFolder folder("hole-wheel-day");
        const std::filesystem::path file = folder / "preferences.db";
        const engine::DateTime start(2026, 12, 28, 7, 30, 0, 0, engine::DateTimeKind::Utc);
        engine::DateTime::SetUtcNowForTests(start);
        OpenStore(file);
        LoadScene(0);
        Wheel().Show();
        Wheel().StartSpin();
        ASSERT_TRUE(SpinToTheStop(engine));
        const double paid = Wallet();
        // The saved text is the same under both cultures. If it followed the current one, a time
        // saved under one culture might not be read back under another.
        EXPECT_EQ(engine::PreferenceStore::Current().GetString("LastClickedTime"), "2026-12-28 07:30:00");

        // One minute short of a day, the spin must still be refused.
        engine::DateTime::SetUtcNowForTests(start.AddHours(23).AddMinutes(59));
        Restart(file);
        EXPECT_FALSE(UIDailyWheelSpin::ShowWheelToPlayer());
        EXPECT_FALSE(Wheel().newNotification->activeSelf());
        Wheel().Show();
        EXPECT_TRUE(Wheel().cooldown->activeSelf());
        EXPECT_FALSE(Wheel().ableToSpin->activeSelf());
        // About a minute is left, so this prefix accepts both 00 and 01 minutes.
        EXPECT_EQ(Wheel().countdown->text.rfind("00hr:0", 0), 0u) << Wheel().countdown->text;
        EXPECT_EQ(Wallet(), paid);

        // One second past the full day makes the wheel due without resting on the exact boundary.
        engine::DateTime::SetUtcNowForTests(start.AddHours(24).AddSeconds(1));
        Restart(file);
        EXPECT_TRUE(UIDailyWheelSpin::ShowWheelToPlayer());
        EXPECT_TRUE(Wheel().newNotification->activeSelf());
        Wheel().Show();
        EXPECT_TRUE(Wheel().ableToSpin->activeSelf());
        // Becoming due again pays nothing by itself; only a spin does.
        EXPECT_EQ(Wallet(), paid);

        // The next culture starts from nothing, and the preferences file is let go before its
        // temporary folder goes out of scope.
        DestroyAllObjects();
        ResetGameStatics();
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    }
}

TEST_F(UIDailyWheelSpinTest, ACooldownScreenTurnsBackToTheSpinWhenTheDayIsOver) {
    LoadScene(0);
    Wheel().Show();
    Wheel().StartSpin();
    ASSERT_TRUE(SpinToTheStop(engine));
    // The wheel is closed and shown again so that the cooldown state comes from Show and not from
    // the end of the spin.
    Wheel().CloseWheel();
    Wheel().Show();
    EXPECT_TRUE(Wheel().cooldown->activeSelf());
    // The screen stays open while the day passes, so the switch has to come from the wheel's own
    // frame update.
    engine::DateTime::SetUtcNowForTests(engine::DateTime::UtcNow().AddHours(24));
    Frames(1);
    EXPECT_TRUE(Wheel().ableToSpin->activeSelf());
    EXPECT_FALSE(Wheel().cooldown->activeSelf());
    EXPECT_TRUE(Wheel().newNotification->activeSelf());
}

TEST_F(UIDailyWheelSpinTest, AWheelWithoutSectorsRefusesTheSpinBeforeSavingAnything) {
    engine::LogCapture log;
    LoadScene(0);
    Wheel().wheelUnlockables.clear();
    Wheel().Show();
    Wheel().StartSpin();
    EXPECT_FALSE(Wheel().isSpinning());
    EXPECT_EQ(log.Count(engine::LogType::Error, "no sectors"), 1);
    // An empty string means no spin time was stored, so the refused spin does not use up the day.
    EXPECT_EQ(engine::PreferenceStore::Current().GetString("LastClickedTime"), "");
    EXPECT_TRUE(UIDailyWheelSpin::canSpinWheel());
    EXPECT_TRUE(UIDailyWheelSpin::ShowWheelToPlayer());
}

TEST_F(UIDailyWheelSpinTest, ASkinSectorShowsItsCashNumberNoSpriteAndIsWarnedAbout) {
    LoadScene(0);
    WheelUnlockable& sector = *Wheel().wheelUnlockables[0];
    sector.unlockableType = Type::SKIN;
    sector.cashReward = 7;
    // The capture starts after the scene has loaded, so it counts only the warnings of the OnStart
    // call below, which fills the changed sector in again.
    engine::LogCapture log;
    Wheel().OnStart();
    EXPECT_EQ(sector.quantity->text, "7");
    EXPECT_EQ(sector.img->sprite, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "SKIN prize, which grants nothing"), 1);
    const double before = Wallet();
    EXPECT_FALSE(sector.RedeemUnlockable());
    EXPECT_EQ(Wallet(), before);
}

TEST_F(UIDailyWheelSpinTest, ARunKilledMidSpinPaysItsPrizeOnceAtTheNextStartAndTheSpinStaysUsed) {
    const engine::testing::TempFolder folder("hole-wheel-killed");
    const std::filesystem::path file = folder / "preferences.db";
    // The pipe brings the child's wallet and prize to the parent, which cannot see the child's
    // memory.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Plain numbers only, so the struct can cross the pipe as raw bytes.
    struct Report {
        double wallet = 0;
        int amount = 0;
    };
    // The child opens the store itself, after the fork, so the two processes share no open file.
    // It reports a failed step through its exit code, a different one for each step.
    const pid_t child = testsupport::ForkChild([&]() -> int {
        auto store = engine::PreferenceStore::Open(file);
        if (!store.ok()) return 2;
        engine::PreferenceStore::SetCurrent(std::move(store.value()));
        auto loaded = engine::SceneFile::Load(engine::Application::assetsFolder() / "scenes" / "game.scene.json");
        if (!loaded.ok()) return 3;
        Frames(1);
        Report report;
        report.wallet = Wallet();
        Wheel().Show();
        Wheel().StartSpin();
        WheelUnlockable* prize = Wheel().spinPrize();
        if (!prize) return 4;
        report.amount = prize->unlockableType == Type::GEMS ? prize->gemReward : prize->cashReward;
        // Half a second at 500 degrees a second is 250 degrees, well short of the two full turns,
        // so the kill lands in the middle of the spin.
        Frames(30);
        if (write(fds[1], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) return 5;
        // The child never leaves this loop, so no orderly shutdown can save anything for it; what
        // the next run finds was stored while the wheel was turning.
        for (;;) Frames(1);
    });
    ASSERT_GT(child, 0);
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // and fail, where it would otherwise wait for ever.
    close(fds[1]);
    Report report;
    ASSERT_EQ(read(fds[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
    close(fds[0]);
    ASSERT_TRUE(testsupport::KillChild(child));

    OpenStore(file);
    LoadScene(0);
    // The owed prize is paid as the scene starts, on top of the wallet the child had before its
    // spin.
    EXPECT_EQ(Wallet(), report.wallet + report.amount);
    EXPECT_FALSE(UIDailyWheelSpin::ShowWheelToPlayer());
    EXPECT_FALSE(UIDailyWheelSpin::canSpinWheel());
    // Another start on the same file shows that the debt was cleared when it was paid.
    Restart(file);
    EXPECT_EQ(Wallet(), report.wallet + report.amount);
    EXPECT_FALSE(UIDailyWheelSpin::ShowWheelToPlayer());
}

}  // namespace
