// Timed boosters: granting and extending under the cap, the time text, expiry on ticks of game
// time, advertisements pausing them, permanent boosters, the saved form, restarts with the
// wall clock moved on in two cultures, damaged saves, and the booster item screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/ui/UIText.h"
#include "framework/runtime/AdActivity.h"
#include "tests/support/EngineFixture.h"
#include "world/progression/TimedUpgradeManager.h"
#include "world/progression/UITimedBoosterItem.h"

namespace {

using engine::DateTime;

// Each test gets an empty in-memory preference store and a fixed clock. Running frames through
// Seconds() moves both game time and this clock, while DateTime::AdvanceForTests moves the clock
// alone, which stands for time spent with the app closed.
class TimedUpgradeManagerTest : public engine::testing::EngineFixture {
protected:
    TimedUpgradeManagerTest() {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        DateTime::SetLocalOffsetForTests(engine::TimeSpan::FromHours(1));
        // 11:00 UTC with the one-hour offset above is 12:00 local time, the base for the end times
        // the tests expect, such as 12:15:00 for a grant of 900 seconds.
        DateTime::SetUtcNowForTests(DateTime(2026, 3, 1, 11, 0, 0, 0, engine::DateTimeKind::Utc));
    }
    // The clock and the offset are static state, so they are put back here to keep the fixed time
    // from leaking into later tests.
    ~TimedUpgradeManagerTest() override {
        DateTime::UseSystemClock();
        DateTime::SetLocalOffsetForTests(std::nullopt);
    }

    // A manager with three boosters, as a scene registers them, created now.
    TimedUpgradeManager* MakeManager() {
        engine::SceneObject* object = engine::SceneObject::Create("Boosters");
        // The boosters must be filled in before the object is activated, because the manager
        // matches its saved data against them, and may expire some, as it starts up.
        object->SetActive(false);
        auto* manager = object->AddComponent<TimedUpgradeManager>();
        manager->upgrades.resize(3);
        manager->upgrades[0].id = "AutoClick";
        manager->upgrades[0].affectDescription = "Clicks for you";
        manager->upgrades[1].id = "Magnet";
        // A maximum of 0 means no cap, as the Magnet case in the cap test shows; the other two
        // keep the default of 600.
        manager->upgrades[1].maxSeconds = 0;
        manager->upgrades[2].id = "Reload";
        manager->upgrades[2].expireOnAppReload = true;
        object->SetActive(true);
        return manager;
    }
    // Notes every notification of one booster.
    void Watch(TimedUpgrade& upgrade) {
        // The id is copied into the handlers so that they do not refer to the booster. They do
        // hold this fixture, which owns the notes.
        const std::string id = upgrade.id;
        upgrade.onBegin.Add([this, id] { notes.push_back(id + " begin"); });
        upgrade.onExpire.Add([this, id] { notes.push_back(id + " expire"); });
        upgrade.onValueChanged.Add([this, id] { notes.push_back(id + " changed"); });
    }
    // Hands over the notes and leaves the list empty, so each check covers just what happened
    // since the previous call.
    std::vector<std::string> Take() { return std::exchange(notes, {}); }
    // The id must belong to a registered booster, since Get answers null for an unknown one and
    // the result is used unchecked.
    static double Left(const std::string& id) { return TimedUpgradeManager::Get(id)->GetSecondsLeft(); }
    // Runs frames of a quarter second, so 1.5 seconds are six frames. Sums of such steps decide
    // how many one-second ticks a test sees.
    void Seconds(float s) { engine.RunFor(s, 0.25f); }
    static engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Current(); }

    std::vector<std::string> notes;
};

// ---- Granting ---------------------------------------------------------------------------

TEST_F(TimedUpgradeManagerTest, AFirstGrantRunsForItsWholeTimeAnnouncesItselfAndSaves) {
    TimedUpgradeManager* manager = MakeManager();
    Watch(manager->upgrades[0]);
    // Removed so that the key found below can only come from the grant saving itself.
    Prefs().DeleteKey("TimedUpgrades");
    TimedUpgrade* autoClick = manager->Add("AutoClick", 900, false);  // above the cap of 600
    ASSERT_EQ(autoClick, &manager->upgrades[0]);
    EXPECT_TRUE(autoClick->isActive);
    EXPECT_EQ(autoClick->endTime, "03/01/2026 12:15:00");
    EXPECT_DOUBLE_EQ(Left("AutoClick"), 900);
    // The order matters here: the start is announced before the change of value.
    EXPECT_EQ(Take(), (std::vector<std::string>{"AutoClick begin", "AutoClick changed"}));
    EXPECT_TRUE(Prefs().HasKey("TimedUpgrades"));
    EXPECT_EQ(manager->Add("Nothing", 60, false), nullptr);
    EXPECT_EQ(TimedUpgradeManager::Get("autoclick"), nullptr);  // ordinal comparison
}

TEST_F(TimedUpgradeManagerTest, AddingToARunningBoosterStaysUnderItsCap) {
    struct Case {
        const char* name;
        const char* id;
        double left, add, expectLeft;
    };
    // The cap limits extending but does not shorten: 550 + 60 = 610 is cut to 600, while 700 stays
    // 700. At -5 the booster still counts as active, so the time is added to the old end and -5 +
    // 60 leaves 55.
    const Case cases[] = {
        {"550 left + 60: capped at 600", "AutoClick", 550, 60, 600},
        {"600 left: the end stays", "AutoClick", 600, 60, 600},
        {"700 left: the end stays", "AutoClick", 700, 60, 700},
        {"run out, not yet cleared: old end + 60", "AutoClick", -5, 60, 55},
        {"no cap: the full amount", "Magnet", 550, 600, 1150},
    };
    TimedUpgradeManager* manager = MakeManager();
    for (const Case& c : cases) {
        TimedUpgrade* upgrade = TimedUpgradeManager::Get(c.id);
        // The state is set by hand because a grant could not leave a booster past its end and
        // still active. No frame runs in this loop, so the clock stands still and the remaining
        // seconds can be compared exactly.
        upgrade->isActive = true;
        upgrade->endTime = TimedUpgrade::ToEndTimeText(DateTime::Now().AddSeconds(c.left));
        Watch(*upgrade);
        manager->Add(c.id, c.add, false);
        EXPECT_DOUBLE_EQ(upgrade->GetSecondsLeft(), c.expectLeft) << c.name;
        EXPECT_EQ(Take(), (std::vector<std::string>{std::string(c.id) + " changed"})) << c.name;
        // AutoClick serves four cases, so handlers left in place would pile up and note a single
        // change several times.
        upgrade->onBegin.Clear();
        upgrade->onExpire.Clear();
        upgrade->onValueChanged.Clear();
    }
}

TEST_F(TimedUpgradeManagerTest, TheTimeTextDropsHoursAndShowsTheSignsPastTheEnd) {
    MakeManager();
    TimedUpgrade* upgrade = TimedUpgradeManager::Get("AutoClick");
    struct Case {
        double left;
        const char* text;
    };
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and the hour is dropped. At -3 the minutes
    // are 0 and the seconds carry the sign, giving "0:-03".
    for (const Case& c :
         {Case{125, "2:05"}, Case{3725, "2:05"}, Case{9, "0:09"}, Case{-3, "0:-03"}, Case{0, "0:00"}}) {
        upgrade->endTime = TimedUpgrade::ToEndTimeText(DateTime::Now().AddSeconds(c.left));
        EXPECT_EQ(upgrade->GetTimeLeftString(), c.text) << c.left;
    }
}

// ---- Expiry and ticks -------------------------------------------------------------------

TEST_F(TimedUpgradeManagerTest, ABoosterExpiresAtTheFirstTickAfterItsEndAndNotWhileGameTimeStands) {
    TimedUpgradeManager* manager = MakeManager();
    Seconds(1.5f);
    Watch(manager->upgrades[0]);
    manager->Add("AutoClick", 3, false);
    Take();
    // Two ticks fall into these 2.5 seconds and the end, 3 seconds after the grant, is still
    // ahead.
    Seconds(2.5f);
    EXPECT_TRUE(manager->upgrades[0].isActive);
    EXPECT_EQ(Take(), (std::vector<std::string>{"AutoClick changed", "AutoClick changed"}));  // one per tick
    // With game time stopped, the clock passes the end by more than four seconds, yet the booster
    // stays active because only a tick checks it.
    engine::Time::SetTimeScale(0);
    Seconds(5.0f);  // the wall clock runs on, but no tick
    EXPECT_TRUE(manager->upgrades[0].isActive);
    engine::Time::SetTimeScale(1);
    // Long enough for one more tick, which reports the expiry and no change of value with it.
    Seconds(1.25f);
    EXPECT_FALSE(manager->upgrades[0].isActive);
    EXPECT_EQ(Take(), (std::vector<std::string>{"AutoClick expire"}));
}

TEST_F(TimedUpgradeManagerTest, ABoosterMarkedForReloadExpiresAfterTheAppComesBack) {
    TimedUpgradeManager* manager = MakeManager();
    Seconds(1.5f);
    // 300 seconds are far more than this test runs, so the expiry below can only come from the
    // return to the app.
    manager->Add("Reload", 300, false);
    engine.Pause(true);
    // Being paused is not enough to end the booster; it goes after the app resumes and ticks
    // again.
    Seconds(0.5f);
    EXPECT_TRUE(manager->upgrades[2].isActive);
    engine.Pause(false);
    Seconds(1.5f);
    EXPECT_FALSE(manager->upgrades[2].isActive);
}

TEST_F(TimedUpgradeManagerTest, APermanentBoosterNeverExpiresAndStaysPermanentWhenTimeIsAdded) {
    TimedUpgradeManager* manager = MakeManager();
    TimedUpgrade* autoClick = manager->Add("AutoClick", 1, true);
    // A forced expiry must not end a permanent booster either. The end time is read after this
    // call, so the next check isolates what adding time does.
    autoClick->ForceExpire();
    const std::string end = autoClick->endTime;
    manager->AddTimeToActiveUpgrades(30);
    EXPECT_EQ(autoClick->endTime, end);
    manager->Add("AutoClick", 1, false);  // a later timed grant keeps it permanent
    EXPECT_TRUE(autoClick->isPermament);
    Seconds(5.0f);
    EXPECT_TRUE(autoClick->isActive);

    engine::SceneObject* itemObject = engine::SceneObject::Create("Item");
    auto* item = itemObject->AddComponent<UITimedBoosterItem>();
    item->time = engine::SceneObject::Create("Time", itemObject->transform())->AddComponent<engine::UIText>();
    // The placeholder makes the check meaningful: Init has to clear the text, since a permanent
    // booster has no time to show.
    item->time->text = "x";
    item->Init(autoClick);
    EXPECT_EQ(item->time->text, "");
}

// ---- Advertisements ---------------------------------------------------------------------

TEST_F(TimedUpgradeManagerTest, AnAdPausesTheBoostersAndGivesItsTimeBackSavedAtOnce) {
    TimedUpgradeManager* manager = MakeManager();
    manager->Add("AutoClick", 60, false);
    manager->Add("Magnet", 10, true);
    Seconds(0.5f);  // the start routine subscribes on the next frame
    // Watching starts after the start routine has run, so its own announcement does not appear in
    // the notes.
    Watch(manager->upgrades[0]);
    Tavik::Core::AdActivity::adStarted();
    EXPECT_TRUE(manager->isWatchingAd());
    Seconds(30.0f);
    EXPECT_TRUE(Take().empty());  // no tick during the ad
    Prefs().DeleteKey("TimedUpgrades");
    Tavik::Core::AdActivity::adFinished();
    EXPECT_FALSE(manager->isWatchingAd());
    // 60 seconds less the half second before the ad is 59.5. The ad uses up 30 and its end returns
    // them, with a small tolerance for the frame steps and whole-second end times.
    EXPECT_NEAR(Left("AutoClick"), 59.5, 0.3);  // 30 s of the ad given back
    EXPECT_EQ(Take(), (std::vector<std::string>{"AutoClick changed"}));
    EXPECT_TRUE(Prefs().HasKey("TimedUpgrades"));
    Tavik::Core::AdActivity::adFinished();  // an end without a start gives nothing
    EXPECT_NEAR(Left("AutoClick"), 59.5, 0.3);
}

TEST_F(TimedUpgradeManagerTest, AnAdThatNeverEndsHoldsTheBoostersOnlyForABoundedTime) {
    engine::LogCapture log;
    TimedUpgradeManager* manager = MakeManager();
    // A short limit lets the 20.5 seconds below pass it without adFinished being called.
    manager->maxAdPauseSeconds = 20;
    manager->Add("AutoClick", 30, false);
    Seconds(0.5f);
    Tavik::Core::AdActivity::adStarted();
    Seconds(20.5f);
    EXPECT_FALSE(manager->isWatchingAd());
    EXPECT_EQ(log.Count(engine::LogType::Warning, "without reporting its end"), 1);
    // 31 seconds exceed the whole grant of 30, so the booster must have run out whether or not the
    // pause was given back.
    Seconds(31.0f);
    EXPECT_FALSE(manager->upgrades[0].isActive);  // it ran on after the pause and expired
}

// ---- Saving, loading, restarts ----------------------------------------------------------

TEST_F(TimedUpgradeManagerTest, TheSavedFormHoldsEveryBoosterWithItsMembersInOrder) {
    TimedUpgradeManager* manager = MakeManager();
    manager->Add("AutoClick", 60, false);
    const engine::JsonNode saved = engine::JsonNode::parse(Prefs().GetString("TimedUpgrades"));
    // All three boosters are written although only one was granted.
    ASSERT_EQ(saved["data"].size(), 3u);
    std::vector<std::string> members;
    // The members are collected in the order they were written, so moving one in the saved form
    // fails the comparison just as a missing one does.
    for (const auto& [key, value] : saved["data"][0].items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"id", "name", "longDescription", "affectDescription", "icon",
                                                 "maxSeconds", "expireOnAppReload", "isActive", "isPermament",
                                                 "endTime"}));
    EXPECT_EQ(saved["data"][0]["endTime"], "03/01/2026 12:01:00");
    EXPECT_EQ(saved["data"][0]["isActive"], true);
    EXPECT_TRUE(saved["data"][0]["icon"].is_null());
    EXPECT_EQ(saved["data"][1]["maxSeconds"], 0);
}

TEST_F(TimedUpgradeManagerTest, BoostersRunOnWhileTheAppIsClosedInEitherCulture) {
    for (const char* cultureName : {"", "de-DE"}) {
        engine::ScopedCulture culture(*engine::Culture::Find(cultureName));
        // The second round starts without saved boosters, but the clock is not set back, so the
        // checks use remaining seconds and not fixed end times.
        Prefs().DeleteAll();
        TimedUpgradeManager* first = MakeManager();
        first->Add("AutoClick", 120, false);
        first->Add("Magnet", 1000, false);
        // Destroying the manager ends the session, and the boosters reach the next manager only
        // through the preference store.
        engine::DestroyImmediate(first->sceneObject());

        DateTime::AdvanceForTests(60);  // closed for a minute
        TimedUpgradeManager* second = MakeManager();
        EXPECT_TRUE(second->upgrades[0].isActive) << cultureName;
        // 120 seconds granted less the 60 spent closed.
        EXPECT_DOUBLE_EQ(Left("AutoClick"), 60) << cultureName;
        Watch(second->upgrades[1]);
        Seconds(1.0f);  // the start routine (a frame after the start) announces what runs
        const std::vector<std::string> heard = Take();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "Magnet begin"), 1) << cultureName;
        engine::DestroyImmediate(second->sceneObject());

        // AutoClick had about 59 seconds left, so 100 take it past its end, while Magnet still has
        // more than 800 of its 1000.
        DateTime::AdvanceForTests(100);  // closed past the end
        TimedUpgradeManager* third = MakeManager();
        EXPECT_FALSE(third->upgrades[0].isActive) << cultureName;  // expired at creation, saved
        EXPECT_TRUE(third->upgrades[1].isActive) << cultureName;
        const engine::JsonNode saved = engine::JsonNode::parse(Prefs().GetString("TimedUpgrades"));
        EXPECT_EQ(saved["data"][0]["isActive"], false) << cultureName;
        engine::DestroyImmediate(third->sceneObject());
    }
}

TEST_F(TimedUpgradeManagerTest, AnEndThatNoLongerReadsExpiresWithAWarningAndDamagedSavesKeepTheScene) {
    engine::LogCapture log;
    TimedUpgradeManager* first = MakeManager();
    first->Add("AutoClick", 600, false);  // written in the invariant culture: 03/01/2026 12:10:00
    engine::DestroyImmediate(first->sceneObject());
    {
        engine::ScopedCulture german(*engine::Culture::Find("de-DE"));  // "dd.MM.yyyy" cannot read it
        TimedUpgradeManager* second = MakeManager();
        // Almost the whole 600 seconds remain, so the booster is inactive purely because its end
        // could not be read.
        EXPECT_FALSE(second->upgrades[0].isActive);
        EXPECT_EQ(log.Count(engine::LogType::Warning, "\"AutoClick\" has an end time that cannot be read"),
                  1);
        engine::DestroyImmediate(second->sceneObject());
    }
    // Three kinds of damage: text that is not JSON, JSON of the wrong shape, and a well-formed
    // save naming a booster the scene lacks. In each case the three scene boosters remain and stay
    // inactive.
    for (const char* damaged : {"not json", "[1,2]", R"({"data":[{"id":"Ghost","isActive":true}]})"}) {
        Prefs().SetString("TimedUpgrades", damaged);
        TimedUpgradeManager* manager = MakeManager();
        for (const TimedUpgrade& upgrade : manager->upgrades) EXPECT_FALSE(upgrade.isActive) << damaged;
        engine::DestroyImmediate(manager->sceneObject());
    }
}

// ---- The booster item -------------------------------------------------------------------

TEST_F(TimedUpgradeManagerTest, TheItemShowsWhileItsBoosterRunsAndFollowsItsTime) {
    TimedUpgradeManager* manager = MakeManager();
    engine::SceneObject* itemObject = engine::SceneObject::Create("Item");
    // The id and the parts are set before activation, so the item can look up its booster and fill
    // its texts when it starts.
    itemObject->SetActive(false);
    auto* item = itemObject->AddComponent<UITimedBoosterItem>();
    item->timedUpgradeID = "AutoClick";
    item->panel = engine::SceneObject::Create("Panel", itemObject->transform());
    item->time =
        engine::SceneObject::Create("Time", item->panel->transform())->AddComponent<engine::UIText>();
    item->affect =
        engine::SceneObject::Create("Affect", item->panel->transform())->AddComponent<engine::UIText>();
    itemObject->SetActive(true);
    Seconds(1.0f);  // whole seconds: end times are written to the second
    ASSERT_EQ(item->upgrade(), &manager->upgrades[0]);
    EXPECT_EQ(item->affect->text, "Clicks for you");
    EXPECT_FALSE(item->isVisible());

    engine::LogCapture log;
    manager->Add("AutoClick", 125, false);
    // No frame runs between the grant and these checks, so the item must react to the booster's
    // notifications and not wait for an update.
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->time->text, "2:05");
    EXPECT_TRUE(log.Contains("AutoClick started"));
    Seconds(2.0f);
    EXPECT_EQ(item->time->text, "2:03");

    // An item for an id nobody registers shows nothing and follows nothing.
    auto* stray = engine::SceneObject::Create("Stray")->AddComponent<UITimedBoosterItem>();
    stray->timedUpgradeID = "Unknown";
    Seconds(0.25f);
    EXPECT_EQ(stray->upgrade(), nullptr);

    // Taken just before the item is destroyed. The count must drop by exactly one, or the booster
    // would go on notifying an item that no longer exists.
    const std::size_t followers = manager->upgrades[0].onValueChanged.Count();
    engine::DestroyImmediate(itemObject);
    EXPECT_EQ(manager->upgrades[0].onValueChanged.Count(), followers - 1);
}

}  // namespace
