// The quest giver: the assignment dialogue with its freeze and release, reminders, the
// completion's freeze followed by a release in every reward configuration, a second visit
// paying nothing, the random thoughts, and a giver removed mid-dialogue.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "tests/world/quests/QuestGiverFixture.h"

namespace worldtest {
namespace {

// Part of the warning logged when the fallback has to free the player. Counting it separates a
// release by the normal path from a rescue, which the player's state alone would not show.
constexpr const char* kFallback = "released a player still frozen";

// The log capture is a member, so it covers everything from the making of the giver to the end of
// the test. A test that counts warnings per case has to clear it between cases.
class QuestDialogInteractionTest : public QuestGiverFixture {
protected:
    // Assigns the quest through the dialogue and brings it to its target.
    void AssignAndFill() {
        Visit();
        Frames(50);  // 12.5 s: both lines and the release
        ASSERT_TRUE(quest->active());
        quest->AddProgress(5);
        // The quest is left ready but not completed, so the next Visit() is the one that completes
        // it. A failed ASSERT in this helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(quest->readyToComplete());
    }
    engine::LogCapture log;
};

// A frame here is 0.25 s. The first line shows from the visit, the second by 6 s, and the
// assignment together with the release by 12 s.
TEST_F(QuestDialogInteractionTest, TheAssignmentFreezesTheVisitorOnceAndReleasesItAfterTheSpeech) {
    MakeGiver({});
    Frames(1);
    Visit();
    EXPECT_TRUE(player->isFrozen());
    EXPECT_EQ(GiverLine(), "Hello there.");
    Frames(8);   // 2 s
    Visit();     // during the dialogue: ignored
    Frames(16);  // 6 s
    EXPECT_EQ(GiverLine(), "Bring me 5 apples.");
    // The quest is assigned only once the speech is over, so a player still listening cannot make
    // progress yet.
    EXPECT_FALSE(quest->active());
    EXPECT_TRUE(player->isFrozen());
    Frames(24);  // 12 s
    EXPECT_TRUE(quest->active());
    EXPECT_FALSE(player->isFrozen());
    EXPECT_EQ(PlayerLine(), "Apples it is.");
    Frames(24);
    EXPECT_EQ(GiverLine(), "Bring me 5 apples.") << "the dialogue ran once";

    Frames(8);
    Visit();
    EXPECT_EQ(GiverLine(), "Apples, please.");
    EXPECT_FALSE(player->isFrozen()) << "a reminder does not hold the player";
    quest->AddProgress(5);
    // The player's line comes as soon as the target is reached, before any visit completes the
    // quest.
    EXPECT_EQ(PlayerLine(), "That is five.");
    EXPECT_EQ(log.Count(engine::LogType::Warning, kFallback), 0);
}

TEST_F(QuestDialogInteractionTest, EveryCompletionIsFollowedByARelease) {
    // One way of configuring the giver, and what its completion must pay and log. The braces fill
    // GiverSetup in its declared order: reward present, mode, reward type, speech after the
    // reward.
    struct Case {
        const char* name;
        GiverSetup setup;
        bool destroyPickup;
        std::optional<double> paid;  // none: not looked at
        int warnings;                // the fallback's
    };
    // Only the last case expects a warning: its pickup never lands, so the usual end of the hold
    // never comes. The 10 is the NORMAL money amount that the giver's reward is made with.
    const Case cases[] = {
        {"a pickup that lands",
         {true, Mode::PICKUP, BaseReward::Type::CURRENCY, {"Thank you!"}},
         false,
         10,
         0},
        {"no reward component",
         {false, Mode::PICKUP, BaseReward::Type::CURRENCY, {"Thank you!"}},
         false,
         0,
         0},
        {"instant, no thanks", {true, Mode::INSTANT, BaseReward::Type::CURRENCY, {}}, false, 10, 0},
        {"nothing as a pickup", {true, Mode::PICKUP, BaseReward::Type::NONE, {"Thank you!"}}, false, 0, 0},
        {"a pickup destroyed in flight",
         {true, Mode::PICKUP, BaseReward::Type::CURRENCY, {"Thank you!"}},
         true,
         std::nullopt,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, as the capture would otherwise carry warnings over from the case
        // before.
        log.Clear();
        GiverSetup setup = c.setup;
        // Each case needs its own quest id because the store outlives the removed giver. With a
        // shared id the second giver would load an already completed quest and could not be
        // assigned.
        setup.questId = c.name;
        MakeGiver(setup);
        Frames(1);
        AssignAndFill();
        const double before = Money();
        Visit();
        EXPECT_FALSE(quest->active());
        // The zone closes in the same call that completes the quest, before the reward has landed
        // or the thanks are spoken.
        EXPECT_FALSE(giver->interactionPoint->isInteractible);
        const bool thanks = !c.setup.afterReward.empty();
        // With an instant reward and no speech there is nothing to wait for, so the player is
        // already free when Visit() returns.
        EXPECT_EQ(player->isFrozen(), thanks || c.destroyPickup);
        // The search also finds the manager's template, which is not in flight and has to be left
        // alone.
        if (c.destroyPickup)
            for (PickupCurrency* p : engine::FindObjectsOfType<PickupCurrency>(true))
                if (p->sceneObject() != manager->templatePickupCurrency.Get())
                    engine::Destroy(p->sceneObject());
        // The landing, the thanks (6 s) and the fallback (12 s + 5 s) all fit in 20 s.
        for (int i = 0; i < 80 && player->isFrozen(); ++i) Frames(1);
        EXPECT_FALSE(player->isFrozen());
        if (c.paid) {
            EXPECT_DOUBLE_EQ(Money() - before, *c.paid);
        }
        EXPECT_EQ(log.Count(engine::LogType::Warning, kFallback), c.warnings);
        if (thanks && !c.destroyPickup) {
            EXPECT_EQ(PlayerLine(), "Nice.");
        }

        // The visit goes straight to the giver and so gets past the closed zone; the giver itself
        // has to refuse a completed quest.
        Visit();  // done: nothing more
        const double paid = Money() - before;
        Frames(80);
        EXPECT_FALSE(player->isFrozen());
        EXPECT_DOUBLE_EQ(Money() - before, paid);
        RemoveGiver();
        Frames(1);
    }
}

TEST_F(QuestDialogInteractionTest, AReleasedPlayerIsNotFrozenAgainByTheFallback) {
    MakeGiver({});
    Frames(1);
    AssignAndFill();
    Visit();
    // 80 frames are 20 s, longer than the 12 s + 5 s the fallback waits. The second wait below is
    // just as long, so a late timer would show itself there.
    Frames(80);
    ASSERT_FALSE(player->isFrozen());
    player->SetFrozen(true);  // frozen by something else later
    Frames(80);
    EXPECT_TRUE(player->isFrozen()) << "the fallback of a released hold leaves the player alone";
    EXPECT_EQ(log.Count(engine::LogType::Warning, kFallback), 0);
}

TEST_F(QuestDialogInteractionTest, ACompletedGiverStaysClosedAfterARestart) {
    MakeGiver({});
    Frames(1);
    AssignAndFill();
    Visit();
    Frames(80);
    ASSERT_TRUE(quest->completed());
    const double paid = Money();
    // Only the objects go; the quest's record stays in the store. The next giver uses the same
    // default id and reads it, which is what stands for the restart.
    RemoveGiver();

    MakeGiver({});
    Frames(1);
    EXPECT_TRUE(quest->completed());
    EXPECT_FALSE(giver->interactionPoint->isInteractible);
    Visit();
    Frames(80);
    EXPECT_FALSE(player->isFrozen());
    EXPECT_DOUBLE_EQ(Money(), paid);
}

TEST_F(QuestDialogInteractionTest, ThoughtsFollowTheQuestsStateAndAGiverRemovedMidDialogueFreesThePlayer) {
    MakeGiver({});
    Frames(1);
    // Together with the frame before, this comes to the edge of 20 s without a thought. The next
    // 80 frames must bring the first one.
    Frames(79);  // 19.75 s: not yet
    EXPECT_EQ(GiverLine(), "");
    Frames(80);  // by 39.75 s one thought has come
    EXPECT_EQ(GiverLine(), "Anyone?");
    AssignAndFill();
    // The field is written directly, from 5 back to 4, since the thoughts for a running quest are
    // wanted and the helper leaves it ready to complete.
    quest->progressValue = 4;  // not ready: the quest is running
    Frames(160);
    EXPECT_EQ(GiverLine(), "Where are my apples?");

    RemoveGiver();
    // A new id is needed: the record of the first quest is still active, and a giver that loads it
    // would not hold the assignment dialogue.
    MakeGiver({.questId = "second"});
    Frames(1);
    Visit();
    ASSERT_TRUE(player->isFrozen());
    // The dialogue goes away with its giver and cannot release the player any more. The fallback
    // has to outlive the giver, and its single warning below shows that it did.
    engine::Destroy(giver->sceneObject());
    Frames(80);
    EXPECT_FALSE(player->isFrozen());
    EXPECT_EQ(log.Count(engine::LogType::Warning, kFallback), 1);
}

}  // namespace
}  // namespace worldtest
