// Quests: their states and notifications, saving and loading (also of damaged records), the
// list of active quests with its view, and the reward modes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/ui/UIText.h"
#include "tests/world/quests/QuestFixture.h"
#include "world/progression/UIQuestRewardScreen.h"
#include "world/progression/UIReward.h"
#include "world/quests/UIQuestList.h"

namespace worldtest {
namespace {

using Tavik::Components::DynamicProgressQuest;
using Tavik::Components::ManualProgressQuest;
using Tavik::Components::Quest;
using Tavik::Components::QuestReward;
using Mode = QuestReward::RewardType;

using QuestTest = QuestFixture;

// Copies the static list into plain pointers, so that a test can compare its members and their
// order in one expression.
std::vector<Quest*> Active() {
    std::vector<Quest*> quests;
    for (const auto& q : Quest::activeQuests) quests.push_back(q.Get());
    return quests;
}

// ---- States and saving ------------------------------------------------------------------

TEST_F(QuestTest, AManualQuestCountsUpCompletesItselfAndSavesItsRecord) {
    // The three events write to one journal because their order matters as much as their number.
    std::vector<std::string> journal;
    auto* quest = MakeQuest<ManualProgressQuest>("bones", 3, [](ManualProgressQuest& q) { q.autoComplete = true; });
    quest->onProgress.Add([&] { journal.push_back("progress " + std::to_string(int(quest->progress()))); });
    quest->onProgressComplete.Add([&] { journal.push_back("ready"); });
    quest->onComplete.Add([&] { journal.push_back("complete"); });
    int listChanges = 0;
    // This event is static and the handler holds a local by reference; the fixture clears it after
    // the test, before the objects are destroyed.
    Quest::onActiveQuestListChanged.Add([&] { ++listChanges; });

    quest->AddProgress(1);  // not assigned: ignored
    EXPECT_EQ(quest->progress(), 0);
    quest->SetActive();
    EXPECT_EQ(Active(), std::vector<Quest*>{quest});
    EXPECT_EQ(Record("bones")["active"], true);
    // The third call reaches the target and, with autoComplete set, also completes the quest
    // before it returns.
    for (int i = 0; i < 3; ++i) quest->AddProgress(1);
    quest->AddProgress(1);  // completed: ignored

    // The last gain raises progress first, then ready, then complete, so a listener to the earlier
    // events still runs before the completion is announced. The ignored calls before and after
    // leave no entry.
    EXPECT_EQ(journal, (std::vector<std::string>{"progress 1", "progress 2", "progress 3", "ready", "complete"}));
    // One change for joining the list and one for leaving it; progress does not count as a change
    // of the list.
    EXPECT_EQ(listChanges, 2);
    EXPECT_TRUE(Active().empty());
    EXPECT_TRUE(quest->completed());
    EXPECT_EQ(Record("bones"), engine::JsonNode::parse(R"({"active":false,"progress":3})"));
    quest->SetActive();  // a ready quest is never assigned again
    EXPECT_FALSE(quest->active());
}

TEST_F(QuestTest, AQuestCompletesOncePaysOnceAndATargetOfZeroIsDoneFromTheStart) {
    // The reward is added with the quest, but its mode and contents are set afterwards, which
    // works because they are read only at completion.
    auto* quest = MakeQuest<ManualProgressQuest>("coins", 2, [](auto&) {}, true);
    quest->reward()->rewardMode = Mode::INSTANT;
    quest->reward()->reward->MakeCurrencyReward(CurrencyReference("money"), BaseReward::Size::NORMAL);
    int completions = 0;
    quest->onComplete.Add([&] { ++completions; });

    EXPECT_FALSE(quest->TryToComplete());  // not ready
    quest->SetActive();
    quest->AddProgress(2);
    EXPECT_TRUE(quest->readyToComplete());
    const double before = Money();
    EXPECT_TRUE(quest->TryToComplete());
    // The quest is no longer active after its first completion, and that is what refuses the
    // second; its progress still meets the target.
    EXPECT_FALSE(quest->TryToComplete());
    quest->autoComplete = true;
    // CheckProgress() compares the progress with the target, so it stays true after completion.
    // With autoComplete switched on it also tries to complete, and must not pay again.
    EXPECT_TRUE(quest->CheckProgress());  // still reports ready, completes nothing
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(Money() - before, 10);

    // With a target of 0 the progress of 0 is already enough, so SetActive() refuses the quest. It
    // counts as completed without ever having been active, and so cannot be completed for a
    // reward.
    auto* done = MakeQuest<ManualProgressQuest>("nothing", 0);
    done->SetActive();
    EXPECT_FALSE(done->active());
    EXPECT_TRUE(done->completed());
    EXPECT_FALSE(done->TryToComplete());
}

TEST_F(QuestTest, RecordsLoadWithProgressTruncatedAndDamagedMembersIgnored) {
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    // A stored record and what a quest with a target of 5 makes of it.
    struct Case {
        const char* stored;
        bool active;
        double progress;
        // True when the text cannot be parsed at all: the record is then removed and one error is
        // logged.
        bool setAside;
    };
    // Each member is judged by itself: 2.5 is cut to 2, a text in place of a boolean or a number
    // leaves the default, and 1e12 stops at the limit of a 32-bit integer, 2147483647. The array
    // is valid JSON but has no members to read, so it changes nothing and is not reported.
    const Case cases[] = {
        {R"({"active":true,"progress":2.5})", true, 2, false},
        {R"({"active":"yes","progress":"3"})", false, 0, false},
        {R"({"active":true,"progress":1e12})", true, kMax, false},
        {R"({"progress":-1e12})", false, kMin, false},
        {R"([true, 3])", false, 0, false},
        {R"(not json)", false, 0, true},
        {"", false, 0, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string id = "q" + std::to_string(i++);
        // Stored first, because the quest reads its record during its creation.
        Store(id, c.stored);
        // A new capture in each round, made before the quest, so that the count covers just this
        // record's loading.
        engine::LogCapture log;
        auto* quest = MakeQuest<ManualProgressQuest>(id, 5);
        EXPECT_EQ(quest->active(), c.active) << c.stored;
        EXPECT_EQ(quest->progress(), c.progress) << c.stored;
        EXPECT_EQ(log.Count(engine::LogType::Error), c.setAside ? 1 : 0) << c.stored;
        if (c.setAside) {
            EXPECT_EQ(RecordText(id), "") << "set aside, reported once";
        }
    }
    // A NaN can only come from code, never from the JSON text; it reads as 0 as well.
    auto* quest = MakeQuest<ManualProgressQuest>("nan", 5);
    // Starts from 4, so that the 0 below proves the value was overwritten and not simply left at
    // its default.
    quest->progressValue = 4;
    engine::JsonNode data = engine::JsonNode::object();
    data["progress"] = std::nan("");
    quest->DeserializeJSON(data);
    EXPECT_EQ(quest->progress(), 0);
}

TEST_F(QuestTest, ASavedActiveQuestReentersTheListAtStartAndAnnouncesItselfAgain) {
    Store("saved", R"({"active":true,"progress":1})");
    int assigned = 0;
    int listChanges = 0;
    Quest::onActiveQuestListChanged.Add([&] { ++listChanges; });
    // The handler is added in the set-up, before the quest is created, so that it is in place for
    // the announcement made at start.
    auto* quest = MakeQuest<ManualProgressQuest>(
        "saved", 3, [&](ManualProgressQuest& q) { q.onAssigned.Add([&] { ++assigned; }); });
    EXPECT_TRUE(Active().empty()) << "listed at start, not at creation";
    Frames(1);
    EXPECT_EQ(Active(), std::vector<Quest*>{quest});
    // Loading alone does not announce anything. The repeated signal at start lets listeners treat
    // a resumed quest like a newly assigned one.
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(listChanges, 1);
    quest->AddProgress(1);
    // A resumed quest adds to the saved value, 1 + 1, and saves again.
    EXPECT_EQ(Record("saved")["progress"], 2);
}

TEST_F(QuestTest, ADynamicQuestReadsItsFunctionAndWithoutOneHasNoProgress) {
    auto* quest = MakeQuest<DynamicProgressQuest>("dyn", 4);
    EXPECT_EQ(quest->progress(), 0);
    EXPECT_EQ(quest->progressString(), "0 / 4 Bones");
    quest->SetActive();
    // The function reads this local by reference, so changing it changes the quest's progress
    // without any call to the quest. Readiness is worked out anew whenever it is asked for.
    double counted = 3;
    quest->GetProgress = [&] { return counted; };
    EXPECT_FALSE(quest->TryToComplete());
    counted = 4;
    EXPECT_TRUE(quest->readyToComplete());
    EXPECT_TRUE(quest->TryToComplete());
    // The record holds no progress, since the function supplies it; a saved copy could disagree
    // with it after a load.
    EXPECT_EQ(Record("dyn"), engine::JsonNode::parse(R"({"active":false})"));
}

// ---- The list of active quests ----------------------------------------------------------

TEST_F(QuestTest, ADisabledOrDestroyedQuestLeavesTheListOnceAndComesBackWhenSwitchedOn) {
    auto* first = MakeQuest<ManualProgressQuest>("first", 3);
    auto* second = MakeQuest<ManualProgressQuest>("second", 3);
    // Lets both quests pass their start first, so the list changes counted below come from the
    // switching alone.
    Frames(1);
    first->SetActive();
    second->SetActive();
    int listChanges = 0;
    Quest::onActiveQuestListChanged.Add([&] { ++listChanges; });

    first->sceneObject()->SetActive(false);
    EXPECT_EQ(Active(), std::vector<Quest*>{second});
    EXPECT_EQ(listChanges, 1);
    first->sceneObject()->SetActive(true);
    // The second call changes nothing, so the quest must not be listed or announced twice.
    first->sceneObject()->SetActive(true);
    // The quest returns at the end, so the order is that of joining the list and not of creation.
    EXPECT_EQ(Active(), (std::vector<Quest*>{second, first}));
    EXPECT_EQ(listChanges, 2);

    // The destruction takes effect with the next frame, hence the step before the list is read.
    engine::Destroy(second->sceneObject());
    Frames(1);
    EXPECT_EQ(Active(), std::vector<Quest*>{first});
    EXPECT_EQ(listChanges, 3);
    EXPECT_TRUE(first->active()) << "leaving the list does not unassign";
}

TEST_F(QuestTest, TheQuestListShowsOneRowPerActiveQuestInOrderAndColoursReadyOnes) {
    engine::SceneObject* panel = engine::SceneObject::Create("QuestList");
    // The panel is built switched off, so that the list is created only after its row template has
    // been set.
    panel->SetActive(false);
    engine::SceneObject* rowObject = engine::SceneObject::Create("Row", panel->transform());
    auto* row = rowObject->AddComponent<Tavik::UI::UIQuest>();
    row->title = engine::SceneObject::Create("Title", rowObject->transform())->AddComponent<engine::UIText>();
    row->progress = engine::SceneObject::Create("Progress", rowObject->transform())->AddComponent<engine::UIText>();
    row->completeNumberColor = engine::Color{0, 1, 0, 1};
    auto* list = panel->AddComponent<Tavik::UI::UIQuestList>();
    list->listItem = row;
    panel->SetActive(true);

    auto* apples = MakeQuest<ManualProgressQuest>("apples", 2, [](ManualProgressQuest& q) {
        q.title = "Bring apples";
        q.progressSuffix = " apples";
    });
    // Created second but assigned first, so that the rows' order can come only from the
    // assignment. It keeps the default title and suffix, which the expected text shows.
    auto* bones = MakeQuest<ManualProgressQuest>("bones", 10);
    bones->SetActive();
    apples->SetActive();
    // Reads the rows again at each call, as the list may replace them when the active quests
    // change.
    auto texts = [&] {
        std::vector<std::string> shown;
        for (const auto& r : list->list()) shown.push_back(r.Get()->title.Get()->text + ": " + r.Get()->progress.Get()->text);
        return shown;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Collect Dinosaur Bones: 0 / 10 Bones", "Bring apples: 0 / 2 apples"}));
    // Progress alone does not change the list of active quests, so the row has to follow its own
    // quest to show the new number and colour.
    apples->AddProgress(2);
    EXPECT_EQ(texts()[1], "Bring apples: 2 / 2 apples");
    // Reaching the target gives the number the row's completion colour while the quest still waits
    // to be completed; the unfinished quest's number stays white.
    EXPECT_EQ(list->list()[1].Get()->progress.Get()->color, (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(list->list()[0].Get()->progress.Get()->color, engine::Color::white());
    apples->TryToComplete();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Collect Dinosaur Bones: 0 / 10 Bones"}));
}

// ---- Reward modes -----------------------------------------------------------------------

TEST_F(QuestTest, EachRewardModeRaisesTheCollectionWhenTheRewardIsHandedOver) {
    // A mode and a reward type, with the collections expected before and after the time a pickup
    // needs to fly.
    struct Case {
        Mode mode;
        BaseReward::Type type;
        int collectedAtOnce;     // collections right after completion
        double paidAfterFlight;  // money once any flight has landed
        int collectedAfterFlight;
    };
    // A pickup is collected only on arrival, and with type NONE there is no pickup, so the event
    // does not come at all. NO_REWARD raises it at once and pays nothing, even with a currency
    // set. The screen mode also raises it at once here, where no reward screen exists.
    const Case cases[] = {
        {Mode::INSTANT, BaseReward::Type::CURRENCY, 1, 10, 1},
        {Mode::PICKUP, BaseReward::Type::CURRENCY, 0, 10, 1},
        {Mode::PICKUP, BaseReward::Type::NONE, 0, 0, 0},
        {Mode::NO_REWARD, BaseReward::Type::CURRENCY, 1, 0, 1},
        {Mode::UI_QUEST_REWARD_SCREEN, BaseReward::Type::NONE, 1, 0, 1},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The number is raised while the id is built, so the failure messages below count the
        // cases from 1.
        auto* quest = MakeQuest<ManualProgressQuest>("r" + std::to_string(i++), 1, [](auto&) {}, true);
        quest->transform()->SetPosition({2, 0, 0});
        QuestReward* reward = quest->reward();
        reward->rewardMode = c.mode;
        reward->reward->MakeCurrencyReward(CurrencyReference("money"), BaseReward::Size::NORMAL);
        // Set after the currency reward is made, so that NONE wins over it.
        reward->reward->type = c.type;
        int collected = 0;
        reward->onCollectedReward.Add([&] { ++collected; });
        quest->SetActive();
        quest->AddProgress(1);
        const double before = Money();
        ASSERT_TRUE(quest->TryToComplete());
        EXPECT_EQ(collected, c.collectedAtOnce) << i;
        Land();
        EXPECT_DOUBLE_EQ(Money() - before, c.paidAfterFlight) << i;
        EXPECT_EQ(collected, c.collectedAfterFlight) << i;
    }
}

TEST_F(QuestTest, APickupRewardFromACharacterLeavesItsHandAndIsCollectedOnArrival) {
    GameCharacter* giver = MakeCharacter("giver");
    giver->transform()->SetPosition({4, 0, 0});
    auto* quest = MakeQuest<ManualProgressQuest>("giver", 1, [](auto&) {}, true);
    // The mode is not set, so this test depends on the pickup being the default.
    quest->reward()->optionalPickupSourceCharacter = giver;
    quest->reward()->reward->MakeCurrencyReward(CurrencyReference("money"), BaseReward::Size::NORMAL);
    int collected = 0;
    quest->reward()->onCollectedReward.Add([&] { ++collected; });
    Frames(1);
    quest->SetActive();
    quest->AddProgress(1);
    const double before = Money();
    ASSERT_TRUE(quest->TryToComplete());
    // The manager's template is itself a PickupCurrency and is left out, so that exactly one
    // pickup is expected.
    std::vector<PickupCurrency*> flying;
    for (PickupCurrency* p : engine::FindObjectsOfType<PickupCurrency>(true))
        if (p->sceneObject() != manager->templatePickupCurrency.Get()) flying.push_back(p);
    ASSERT_EQ(flying.size(), 1u);
    // The distance of up to 1 allows for the hand being beside the character's own position at x =
    // 4.
    EXPECT_NEAR(flying[0]->transform()->position().x, 4, 1) << "from the giver, not from the quest's object";
    // Completing the quest only sends the pickup off; the collection is raised when it lands.
    EXPECT_EQ(collected, 0);
    Land();
    EXPECT_EQ(collected, 1);
    EXPECT_DOUBLE_EQ(Money() - before, 10);
}

TEST_F(QuestTest, TheRewardScreenModePaysWhenThePlayerCollects) {
    engine::SceneObject* object = engine::SceneObject::Create("QuestRewardScreen");
    // Switched off while it is put together, so that the screen finds its panel and reward display
    // at its creation.
    object->SetActive(false);
    auto* screen = object->AddComponent<UIQuestRewardScreen>();
    screen->panel = engine::SceneObject::Create("Panel", object->transform());
    screen->rewardDisplay = object->AddComponent<UIReward>();
    object->SetActive(true);
    auto* quest = MakeQuest<ManualProgressQuest>("screen", 1, [](auto&) {}, true);
    quest->reward()->rewardMode = Mode::UI_QUEST_REWARD_SCREEN;
    // LARGE stands for 100 in the money table, which keeps this payment apart from the 10 of the
    // other tests.
    quest->reward()->reward->MakeCurrencyReward(CurrencyReference("money"), BaseReward::Size::LARGE);
    int collected = 0;
    quest->reward()->onCollectedReward.Add([&] { ++collected; });
    quest->SetActive();
    quest->AddProgress(1);
    const double before = Money();
    ASSERT_TRUE(quest->TryToComplete());
    EXPECT_TRUE(screen->isVisible());
    // With a screen present the reward waits for the player: completion opens the screen, and the
    // click both pays and raises the collection.
    EXPECT_EQ(collected, 0);
    screen->OnClickCollect();
    EXPECT_DOUBLE_EQ(Money() - before, 100);
    EXPECT_EQ(collected, 1);
}

}  // namespace
}  // namespace worldtest
