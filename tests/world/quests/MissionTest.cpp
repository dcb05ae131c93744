// Missions: their quests made from the list (names, keys, rewards), the rotation of three
// active missions, progress by type, the screen's rows and complete button, the button's mark,
// the missing manager and type, and the records across a killed process.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/world/quests/MissionFixture.h"

namespace worldtest {
namespace {

using Tavik::Components::ManualProgressQuest;
using Mission = MissionManager::Mission;
using Size = BaseReward::Size;

using MissionTest = MissionFixture<>;

// Five missions compete for three places, so the test follows one place from filling through
// completion to refilling. The missions get list positions 0 to 4; the first three become active
// when the screen is shown, and Coins-4 is still waiting at the end because only one place was
// freed.
TEST_F(MissionTest, TheScreenKeepsThreeMissionsActiveAndACompletionPaysAndBringsTheNext) {
    MissionManager* manager = MakeManager({Make("coins", 5), Make("apples", 4, Size::NORMAL), Make("coins", 6),
                                           Make("apples", 7), Make("coins", 8)});
    UIMissionScreen* screen = MakeScreen();
    Frames(1);
    EXPECT_TRUE(manager->activeMissions().empty()) << "nothing activates missions at start-up";
    manager->ProgressMission("apples", 1);
    EXPECT_EQ(manager->missions[1].quest.Get()->progress(), 0) << "a waiting mission takes no progress";

    screen->Show();
    EXPECT_EQ(Rows(screen), (std::vector<std::string>{"Coins #5 coins", "Apples #4 apples", "Coins #6 coins"}));
    // A key is the type name with a capital, a dash and the position in the list. Each of the
    // three activations has been written to the store by the time Show() returns.
    for (const char* key : {"Coins-0", "Apples-1", "Coins-2"}) EXPECT_EQ(Record(key)["active"], true) << key;
    // A waiting mission has no record yet, which tells it apart from an active one that has made
    // no progress.
    EXPECT_EQ(RecordText("Apples-3"), "");

    // Both apple missions would match by type, but only Apples-1 is active. It goes to 4 of 4
    // while Apples-3, with its goal of 7, stays at 0.
    manager->ProgressMission("apples", 4);  // only the active one of the two
    EXPECT_EQ(manager->missions[3].quest.Get()->progress(), 0);
    EXPECT_TRUE(mark->activeSelf()) << "a mission reached its goal";
    UIMission* apples = Row(screen, 1);
    apples->Refresh();
    EXPECT_EQ(apples->progress.Get()->text, "#4");
    EXPECT_TRUE(apples->completeBase.Get()->activeSelf());
    EXPECT_FALSE(apples->inProgressBase.Get()->activeSelf());
    EXPECT_EQ(apples->rewardAmountComplete.Get()->text, apples->rewardAmountInProgress.Get()->text);
    EXPECT_FALSE(apples->rewardAmountComplete.Get()->text.empty());

    const double before = Money();
    EXPECT_TRUE(apples->completeButton.Get()->Click());
    // The mission was made with Size::NORMAL, and NORMAL money is 10 in the reward table 1, 10,
    // 100.
    EXPECT_DOUBLE_EQ(Money() - before, 10);
    // The finished row leaves and the first waiting mission joins at the end, so Coins-2 moves up
    // instead of Apples-3 taking the middle place.
    EXPECT_EQ(Rows(screen), (std::vector<std::string>{"Coins #5 coins", "Coins #6 coins", "Apples #7 apples"}));
    // The whole record is compared. The full progress stays beside the false active flag, which is
    // how a finished mission is still recognised after a restart.
    EXPECT_EQ(Record("Apples-1"), engine::JsonNode::parse(R"({"active":false,"progress":4})"));
    EXPECT_EQ(Record("Apples-3")["active"], true);

    screen->Hide();
    // The three missions now active stand at 0 progress, so closing the screen finds none to claim
    // and leaves the mark off.
    EXPECT_FALSE(mark->activeSelf());
}

TEST_F(MissionTest, ANotReadyMissionsButtonSwitchesOffAndTheMarkFollowsTheScreen) {
    MissionManager* manager = MakeManager({Make("coins", 2), Make("apples", 3)});
    UIMissionScreen* screen = MakeScreen();
    screen->Show();
    UIMission* coins = Row(screen, 0);
    const double before = Money();
    // The click itself goes through even though the mission stands at 0 of 2; the refusal shows
    // only in the button, the money and the rows.
    EXPECT_TRUE(coins->completeButton.Get()->Click());
    EXPECT_FALSE(coins->completeButton.Get()->enabled()) << "a refused completion leaves the button off";
    EXPECT_EQ(Money(), before);
    EXPECT_EQ(Rows(screen).size(), 2u);

    // Reaching the goal raises the mark at once, although the screen was already shown above. The
    // second Show() is what takes it down again.
    manager->ProgressMission("coins", 2);
    EXPECT_TRUE(mark->activeSelf());
    screen->Show();
    EXPECT_FALSE(mark->activeSelf()) << "hidden while the screen is open";
    screen->Hide();
    EXPECT_TRUE(mark->activeSelf()) << "a mission still waits";
    // The mark is forced off by hand, so that finding it on again proves the check works it out
    // from the missions and does not keep the last value.
    button->SetNotificationActive(false);
    button->CheckNotificationStatus();
    EXPECT_TRUE(mark->activeSelf());
}

TEST_F(MissionTest, KeysHoldTheListPositionAndOneTypeAdvancesEveryActiveMissionOfIt) {
    MissionManager* manager = MakeManager({Make("coins", 0), Make("coins", 3), Make("apples", 3), Make("coins", 3)});
    UIMissionScreen* screen = MakeScreen();
    // The goal-0 mission still gets a quest object and still uses up position 0, which is why the
    // later keys start at Coins-1.
    EXPECT_EQ(manager->transform()->childCount(), 4);
    EXPECT_EQ(manager->missions[3].quest.Get()->sceneObject()->name, "Coins-3");
    screen->Show();
    // The goal-0 mission is done from the start: never activated, listed or paid.
    EXPECT_EQ(Rows(screen), (std::vector<std::string>{"Coins #3 coins", "Apples #3 apples", "Coins #3 coins"}));
    EXPECT_EQ(RecordText("Coins-0"), "");
    // The amount is added in full to both active coin missions, not shared between them. The call
    // for gold matches no mission and must change nothing.
    manager->ProgressMission("coins", 2);
    manager->ProgressMission("gold", 2);
    EXPECT_EQ(Record("Coins-1")["progress"], 2);
    EXPECT_EQ(Record("Coins-3")["progress"], 2);
    EXPECT_EQ(Record("Apples-2")["progress"], 0);
}

TEST_F(MissionTest, AMissionOfAMissingTypeIsLeftOutAndTheOthersKeepTheirKeys) {
    // The record has to be stored before the manager is made, because a quest reads its record at
    // its creation. Its key counts the bones entry at index 1: if that entry were dropped from the
    // numbering, the last mission would look for Coins-1 and lose its progress.
    Store("Coins-2", R"({"active":true,"progress":1})");
    engine::LogCapture log;
    MissionManager* manager = MakeManager({Make("coins", 3), Make("bones", 3), Make("coins", 3)});
    EXPECT_EQ(log.Count(engine::LogType::Error, "index 1"), 1);
    // The entry stays in the list with an empty quest reference, so code that walks the missions
    // has to allow for it.
    EXPECT_FALSE(manager->missions[1].quest);
    EXPECT_EQ(manager->missions[2].quest.Get()->progress(), 1);
    UIMissionScreen* screen = MakeScreen();
    Frames(1);
    screen->Show();
    EXPECT_EQ(Rows(screen), (std::vector<std::string>{"Coins #3 coins", "Coins #3 coins"}));
    // Nothing is asserted here: the call only has to pass over the empty quest of the bones entry
    // without failing.
    manager->ProgressMission("bones", 1);
}

TEST_F(MissionTest, WithoutAManagerThereIsNoMarkAndNoRow) {
    UIMissionScreen* screen = MakeScreen();
    Frames(1);
    EXPECT_FALSE(mark->activeSelf());
    // Switched on by hand, so that the last check shows Hide() turning it off and not merely
    // leaving it as it was.
    mark->SetActive(true);
    screen->Show();
    EXPECT_TRUE(Rows(screen).empty());
    screen->Hide();
    EXPECT_FALSE(mark->activeSelf());
}

TEST_F(MissionTest, AKilledProcessResumesItsMissionRecords) {
    const engine::testing::TempFolder dir("hole-missions-kill");
    const auto file = dir / "prefs.sqlite";
    // The default of 0 makes a run that reported nothing fail the check for 30 below.
    struct Report {
        std::int32_t frame = 0;
    };
    // The function given here does not return in normal running: its loop has no end, and the
    // codes 2 and 3 stand for a store that did not open and a report that was not fully written.
    const Report reported = KillMidRound<Report>(
        [&](int reports) -> int {
            if (!UseStoreFile(file)) return 2;
            MissionManager* manager = MakeManager({Make("apples", 1000), Make("coins", 2)});
            MakeScreen()->Show();
            manager->ProgressMission("coins", 2);
            Row(UIMissionScreen::instance.Get(), 1)->completeButton.Get()->Click();
            // The report starts at 1 and is written after the progress it counts, so a reported n
            // means that n apples had already been added. The goal of 1000 keeps the mission from
            // finishing during the run.
            for (Report report{1};; ++report.frame) {
                manager->ProgressMission("apples", 1);
                engine.Step(1.0f / 60.0f);
                if (write(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) return 3;
            }
        },
        30);
    ASSERT_GE(reported.frame, 30);

    auto opened = engine::PreferenceStore::Open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    engine::PreferenceStore::SetCurrent(std::move(*opened));
    // The list must match the killed process's list in types and order, since the keys Apples-0
    // and Coins-1 are built from them.
    MissionManager* manager = MakeManager({Make("apples", 1000), Make("coins", 2)});
    Frames(1);
    ManualProgressQuest* apples = manager->missions[0].quest.Get();
    EXPECT_TRUE(apples->active());
    EXPECT_GE(apples->progress(), reported.frame);
    // The process can die after adding an apple but before reporting it. With 30 as the last
    // report, the record may therefore hold 30 or 31.
    EXPECT_LE(apples->progress(), reported.frame + 1);
    EXPECT_TRUE(manager->missions[1].quest.Get()->completed());
    // No screen was shown in this process, so the one active mission comes from its record alone.
    EXPECT_EQ(manager->activeMissions().size(), 1u);
    // Puts a store in memory back, so that nothing later writes to a file in this test's own
    // folder.
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
}

}  // namespace
}  // namespace worldtest
