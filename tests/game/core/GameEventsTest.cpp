// GameEvents: every state change and guard as a table of (starting state, operation) cases,
// the events each raises and their order, the blocking screens, the attempt counter, the
// re-entrant calls from inside handlers, and slow motion.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/Time.h"
#include "engine/storage/PreferenceStore.h"
#include "game/core/GameEvents.h"
#include "tests/support/EngineFixture.h"

namespace {

using State = GameEvents::State;
using FinishState = GameEvents::FinishState;

// Drives the static GameEvents state machine and records the events and hooks it triggers as lines
// of text in a journal, so one comparison covers both which ran and in what order. The fixture
// clears the static events and hooks before adding its own listeners, and again at the end, since
// those listeners point back into the fixture. The first test runs each operation from each listed
// state against Expected(), which restates the rules as a table. Later tests cover blocking
// screens, time scale, nested calls and the saved attempt counter.
const char* FinishName(FinishState f) {
    if (f == FinishState::WIN) return "WIN";
    if (f == FinishState::FAIL) return "FAIL";
    return "other";
}

class GameEventsTest : public engine::testing::EngineFixture {
protected:
    GameEventsTest() {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        // Has to come before the listeners are added, as it would remove them too.
        ClearAll();
        Listen(GameEvents::onReset, "reset");
        Listen(GameEvents::onEnterGameplay, "gameplay");
        Listen(GameEvents::onEnterPaused, "paused");
        Listen(GameEvents::onLevelWin, "win");
        Listen(GameEvents::onLevelFail, "fail");
        Listen(GameEvents::onEnterProgressReview, "review");
        Listen(GameEvents::onEnterSkinShop, "skin shop");
        Listen(GameEvents::onHoleLevelUp, "hole level up");
        Listen(GameEvents::onTimerRVWatched, "timer video");
        // This event carries the finish state and is separate from onLevelWin and onLevelFail, so
        // a win leaves two lines: "complete WIN" and then "win".
        GameEvents::onLevelComplete.Add(
            [this](FinishState f) { journal.push_back(std::string("complete ") + FinishName(f)); });
        GameEvents::onConsumeBlock.Add([this](engine::SceneObject*) { journal.push_back("consume"); });
        // The hooks write to the same journal as the events, which lets the tests check that
        // "delete model" comes before "reset".
        GameEvents::hooks.deleteModel = [this] { journal.push_back("delete model"); };
        GameEvents::hooks.resetCurrentLevelBestScore = [this] { journal.push_back("best score 0"); };
    }
    ~GameEventsTest() override { ClearAll(); }

    static void ClearAll() {
        // Assigned directly, because going through EnterReset would raise events and call hooks.
        GameEvents::state = State::INIT;
        GameEvents::hooks = {};
        // These events take no arguments and so fit one pointer type; the two with a parameter are
        // cleared separately below.
        for (engine::Event<>* e : {&GameEvents::onReset, &GameEvents::prelimaryReset, &GameEvents::onEnterGameplay,
                                   &GameEvents::onEnterPaused, &GameEvents::onLevelWin, &GameEvents::onLevelFail,
                                   &GameEvents::onEnterProgressReview, &GameEvents::onEnterSkinShop,
                                   &GameEvents::onHoleLevelUp, &GameEvents::onTimerRVWatched})
            e->Clear();
        GameEvents::onLevelComplete.Clear();
        GameEvents::onConsumeBlock.Clear();
        // Time is static as well, and the slow motion tests change both values. 1 and 0.02 are
        // also what a reset is expected to restore.
        engine::Time::SetTimeScale(1.0f);
        engine::Time::SetFixedDeltaTime(0.02f);
    }
    // The name is taken by value and copied into the handler, which outlives this call.
    void Listen(engine::Event<>& event, std::string name) {
        event.Add([this, name] { journal.push_back(name); });
    }

    std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

// One call on GameEvents with its label. The label is also the key by which Expected() picks the
// rule, so it must be unique; run is a plain function pointer, so its lambda cannot capture
// anything.
struct Operation {
    const char* name;
    void (*run)();
};
const Operation kReset{"EnterReset(true)", [] { GameEvents::EnterReset(true); }};
const Operation kResetKeep{"EnterReset(false)", [] { GameEvents::EnterReset(false); }};
const Operation kGameplay{"EnterGameplay", [] { GameEvents::EnterGameplay(); }};
const Operation kPaused{"EnterPaused", [] { GameEvents::EnterPaused(); }};
const Operation kWin{"EnterLevelComplete(WIN)", [] { GameEvents::EnterLevelComplete(FinishState::WIN); }};
const Operation kFail{"EnterLevelComplete(FAIL)", [] { GameEvents::EnterLevelComplete(FinishState::FAIL); }};
const Operation kReview{"EnterProgressReview", [] { GameEvents::EnterProgressReview(); }};
const Operation kSkinShop{"EnterSkinShop", [] { GameEvents::EnterSkinShop(); }};
// A null block will do, since the fixture's handler ignores its argument.
const Operation kConsume{"EnterConsumeBlock", [] { GameEvents::EnterConsumeBlock(nullptr); }};
const Operation kLevelUp{"EnterHoleLevelUp", [] { GameEvents::EnterHoleLevelUp(); }};
const Operation kTimerVideo{"EnterTimerRVWatched", [] { GameEvents::EnterTimerRVWatched(); }};

// Kept by hand: a state added to the enum is not tested as a starting point until it is listed
// here.
const State kAllStates[] = {State::INIT,   State::MENU,     State::PLAYING,
                            State::PAUSED, State::COMPLETE, State::PROGRESS_REVIEW};

// The outcome of one operation. attemptsAdded is a difference and not a total: a counter at 3 has
// to read 4 after a win.
struct Expectation {
    State next;
    Journal events;
    int attemptsAdded;
};

// What each operation does from a state: the single refused state of each enter operation is
// the one it leads to (and COMPLETE for the start of a round); the notifications change
// nothing and are never refused.
Expectation Expected(const Operation& op, State from) {
    // Made a std::string so that the comparisons below compare the text and not the addresses of
    // two char pointers.
    const std::string name = op.name;
    if (name == kReset.name) return from == State::MENU ? Expectation{from, {}, 0}
                                                        : Expectation{State::MENU, {"delete model", "reset"}, 0};
    // Passing false differs from true only in leaving out the deleteModel hook.
    if (name == kResetKeep.name)
        return from == State::MENU ? Expectation{from, {}, 0} : Expectation{State::MENU, {"reset"}, 0};
    // A finished round stays finished: only a reset leaves COMPLETE.
    if (name == kGameplay.name)
        return from == State::PLAYING || from == State::COMPLETE ? Expectation{from, {}, 0}
                                                                 : Expectation{State::PLAYING, {"gameplay"}, 0};
    // Only PAUSED itself refuses, so a pause is also accepted from INIT or MENU.
    if (name == kPaused.name)
        return from == State::PAUSED ? Expectation{from, {}, 0} : Expectation{State::PAUSED, {"paused"}, 0};
    // A win calls the best score hook before it raises its events, and a failure does not call it.
    // Both count one attempt, and both raise the general event before the specific one.
    if (name == kWin.name)
        return from == State::COMPLETE ? Expectation{from, {}, 0}
                                       : Expectation{State::COMPLETE, {"best score 0", "complete WIN", "win"}, 1};
    if (name == kFail.name)
        return from == State::COMPLETE ? Expectation{from, {}, 0}
                                       : Expectation{State::COMPLETE, {"complete FAIL", "fail"}, 1};
    if (name == kReview.name)
        return from == State::PROGRESS_REVIEW ? Expectation{from, {}, 0}
                                              : Expectation{State::PROGRESS_REVIEW, {"review"}, 0};
    if (name == kSkinShop.name) return {from, {"skin shop"}, 0};
    if (name == kConsume.name) return {from, {"consume"}, 0};
    if (name == kLevelUp.name) return {from, {"hole level up"}, 0};
    // Whatever matched no branch above is taken to be the timer video, so a new operation needs
    // its own branch or it is judged by this rule.
    return {from, {"timer video"}, 0};
}

TEST_F(GameEventsTest, EveryOperationFromEveryStateChangesTheStateAndRaisesItsEvents) {
    // Eleven operations from six states make 66 cases.
    for (const Operation& op : {kReset, kResetKeep, kGameplay, kPaused, kWin, kFail, kReview, kSkinShop, kConsume,
                                kLevelUp, kTimerVideo}) {
        for (State from : kAllStates) {
            // Setting the state by hand keeps the cases independent of each other and of whether
            // play could reach them.
            GameEvents::state = from;
            // Starting at 3 rather than 0 shows up a counter that was set to a fixed number
            // instead of being raised by one.
            GameEvents::SetPersistentAttempts(3);
            journal.clear();
            op.run();
            const Expectation e = Expected(op, from);
            const std::string where = std::string(op.name) + " from " + std::to_string(static_cast<int>(from));
            EXPECT_EQ(GameEvents::state, e.next) << where;
            EXPECT_EQ(journal, e.events) << where;
            EXPECT_EQ(GameEvents::persistentAttempts(), 3 + e.attemptsAdded) << where;
        }
    }
}

TEST_F(GameEventsTest, BlockingScreensRefuseGameplayAndAbsentOnesDoNot) {
    bool progression = false, ftue = false, map = false;
    // The hooks read the local flags by reference, so a screen can be opened and closed without
    // installing its hook again.
    GameEvents::hooks.isProgressionScreenActive = [&] { return progression; };
    GameEvents::hooks.isUpgradeFTUEPanelActive = [&] { return ftue; };
    GameEvents::hooks.isMapGraphPanelActive = [&] { return map; };
    // One flag is up at a time, so each screen has to block on its own.
    for (bool* up : {&progression, &ftue, &map}) {
        *up = true;
        GameEvents::state = State::MENU;
        journal.clear();
        GameEvents::EnterGameplay();
        EXPECT_EQ(GameEvents::state, State::MENU);
        EXPECT_TRUE(journal.empty());
        *up = false;
    }
    // The hooks are still installed but now all answer false, so the same call from the menu goes
    // through.
    GameEvents::EnterGameplay();
    EXPECT_EQ(GameEvents::state, State::PLAYING);

    GameEvents::hooks = {};  // every screen absent from the scene
    GameEvents::state = State::PAUSED;
    GameEvents::EnterGameplay();
    EXPECT_EQ(GameEvents::state, State::PLAYING);
}

TEST_F(GameEventsTest, ResetRestoresTimeScaleAndPhysicsStepButNotWhileInTheMenu) {
    GameEvents::state = State::COMPLETE;
    GameEvents::SetSlowMo(10.0f, 0.25f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.25f);
    // The physics step shrinks with the time scale: 0.02 × 0.25 = 0.005.
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.005f);
    GameEvents::EnterReset(true);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.02f);

    // A marker value: a reset that did its work would put it back to 1.
    engine::Time::SetTimeScale(0.5f);
    journal.clear();
    GameEvents::EnterReset(true);  // already in the menu: nothing at all
    EXPECT_TRUE(journal.empty());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
}

TEST_F(GameEventsTest, TheTwoStartUpResetsRaiseOneReset) {
    // The fixture starts in INIT, so this call leads to the menu and the second is refused there.
    // That is why the journal has no "delete model" although the second call passes true.
    GameEvents::EnterReset(false);
    GameEvents::EnterReset(true);
    EXPECT_EQ(journal, Journal{"reset"});
}

TEST_F(GameEventsTest, SlowMotionEndsAfterItsRealSeconds) {
    engine.Step(0.1f);
    GameEvents::SetSlowMo(1.0f, 0.5f);
    engine.RunFor(0.75f, 0.125f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    // Together with the first run this makes 1.25 seconds, past the limit of 1. Had the limit been
    // counted in slowed time, only about 0.625 would have passed and the scale would still be 0.5.
    engine.RunFor(0.5f, 0.125f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
}

TEST_F(GameEventsTest, HandlersSeeTheNewStateAndNestedEntersMeetTheGuards) {
    std::vector<State> seen;
    // If the state changed only after the handlers ran, the nested call would pass the guard and
    // enter this handler again without end. The single entry in seen shows that it did not.
    GameEvents::onLevelComplete.Add([&](FinishState) {
        seen.push_back(GameEvents::state);
        GameEvents::EnterLevelComplete(FinishState::FAIL);  // ignored: already COMPLETE
    });
    // A handler that ends the round from inside the gameplay event runs to completion before
    // the next gameplay handler.
    GameEvents::onEnterGameplay.Add([] { GameEvents::EnterLevelComplete(FinishState::WIN); });
    // Still called after the round has ended, so a gameplay handler cannot count on the state
    // being PLAYING when it runs.
    Listen(GameEvents::onEnterGameplay, "gameplay, second handler");
    GameEvents::state = State::MENU;
    GameEvents::EnterGameplay();
    EXPECT_EQ(seen, std::vector<State>{State::COMPLETE});
    EXPECT_EQ(journal, (Journal{"gameplay", "best score 0", "complete WIN", "win", "gameplay, second handler"}));
    // EnterLevelComplete was called twice, but the refused nested call adds no attempt.
    EXPECT_EQ(GameEvents::persistentAttempts(), 1);
}

TEST_F(GameEventsTest, AttemptsLiveInThePlainPreference) {
    EXPECT_EQ(GameEvents::persistentAttempts(), 0);
    GameEvents::state = State::PLAYING;
    GameEvents::EnterLevelComplete(FinishState::FAIL);
    // The default of -1 tells a missing key from a stored 0, which matters for the check after the
    // counter is cleared.
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt("TotalPlayerAttempts", -1), 1);
    GameEvents::SetPersistentAttempts(0);
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt("TotalPlayerAttempts", -1), 0);
}

TEST_F(GameEventsTest, AFinishStateOutsideTheTwoRaisesOnlyTheCompleteEvent) {
    GameEvents::state = State::PLAYING;
    // The state still moves to COMPLETE, but the value 7 is neither a win nor a failure, so "win",
    // "fail" and the best score line all stay out of the journal.
    GameEvents::EnterLevelComplete(static_cast<FinishState>(7));
    EXPECT_EQ(GameEvents::state, State::COMPLETE);
    // Fatal on a wrong size, since the next line reads the first entry.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0], "complete other");
}

}  // namespace
