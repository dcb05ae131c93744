// Character dialog: the bubble's timing (the hide after `time`, forced replacement, series),
// the bubble's own hide timer among characters of one type, missing widgets, and once-only
// lines, also across a killed and restarted process.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Time.h"
#include "engine/ui/TypewriterText.h"
#include "engine/ui/UIText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/CharacterDialog.h"
#include "world/characters/GameCharacter.h"

namespace worldtest {
namespace {

using DialogType = CharacterDialog::DialogType;

class CharacterDialogTest : public CharacterFixture {
protected:
    CharacterDialogTest() { Frames(1); }

    // An NPC of `type` whose bubble has every widget (or none, when `widgets` is false).
    CharacterDialog* MakeNpc(const std::string& type, bool widgets = true) {
        engine::SceneObject* object = engine::SceneObject::Create(type);
        CharacterDialog* dialog = AddBubble(object, widgets);
        Make<GameCharacter>(type, [&](GameCharacter& npc) { npc.dialog = dialog; }, object);
        return dialog;
    }

    static std::string State(const CharacterDialog* dialog) {
        return dialog->anim->GetCurrentAnimatorStateInfo(0).name;
    }
    static float Now() { return engine::Time::realtimeSinceStartup(); }
    // Steps quarter-second frames until `seconds` of real time have passed since `from`.
    void RunUntil(float from, float seconds) {
        while (Now() - from < seconds - 1e-3f) Frames(1);
    }
};

// ---- One line at a time -----------------------------------------------------------------

TEST_F(CharacterDialogTest, ALineStaysUpFiveSecondsAndRefusesAnotherUnlessForced) {
    CharacterDialog* npc = MakeNpc("npc");
    const float start = Now();
    EXPECT_TRUE(npc->Say("Hello there"));
    EXPECT_TRUE(npc->visible);
    EXPECT_EQ(State(npc), "Show");
    EXPECT_EQ(npc->dialogText->text, "");
    EXPECT_TRUE(npc->speechQuip->activeSelf());
    EXPECT_FALSE(npc->dialogDots[0]->activeSelf());

    // The line goes to the typewriter when "Show" ends.
    RunUntil(start, 0.75f);
    EXPECT_EQ(npc->player->text(), "Hello there");

    RunUntil(start, 1.0f);
    EXPECT_FALSE(npc->Say("Ignored"));
    EXPECT_EQ(npc->dialog, "Hello there");

    // Forced: the line is replaced and the five seconds start again, as a thought.
    EXPECT_TRUE(npc->Think("Second thoughts", true));
    EXPECT_EQ(npc->dialog, "Second thoughts");
    EXPECT_FALSE(npc->speechQuip->activeSelf());
    EXPECT_TRUE(npc->dialogDots[1]->activeSelf());
    RunUntil(start, 5.75f);
    EXPECT_TRUE(npc->visible);
    EXPECT_EQ(State(npc), "Show");
    RunUntil(start, 6.0f);
    EXPECT_EQ(State(npc), "Hide");
    EXPECT_TRUE(npc->hasCurrentThought());
    RunUntil(start, 6.75f);
    EXPECT_FALSE(npc->visible);
    EXPECT_TRUE(npc->Say("Again"));
}

// A forced line in the same frame as the first replaces its hide, although that hide has not
// reached the scheduler yet (a cancel by id cannot see it).
TEST_F(CharacterDialogTest, AForcedLineInTheSameFrameOutlivesTheFirstLinesHide) {
    CharacterDialog* npc = MakeNpc("npc");
    const float start = Now();
    npc->Say("Short");
    npc->Say("Long", true, 10.0f);
    RunUntil(start, 9.75f);
    EXPECT_EQ(State(npc), "Show");
    RunUntil(start, 10.75f);
    EXPECT_FALSE(npc->visible);
}

// Each bubble owns its hide: a line on one NPC leaves the other's hide alone.
TEST_F(CharacterDialogTest, TwoCharactersOfOneTypeHideOnTheirOwnTimers) {
    CharacterDialog* first = MakeNpc("villager");
    CharacterDialog* second = MakeNpc("villager");
    const float start = Now();
    first->Say("Morning");
    RunUntil(start, 2.0f);
    second->Say("Morning to you");
    RunUntil(start, 5.75f);
    EXPECT_FALSE(first->visible);
    EXPECT_TRUE(second->visible);
    RunUntil(start, 7.75f);
    EXPECT_FALSE(second->visible);
    EXPECT_TRUE(first->Say("Lovely weather"));
}

// Unset widgets are skipped; a bubble that cannot play its clips still comes down on time.
TEST_F(CharacterDialogTest, ABubbleWithMissingWidgetsStillComesDown) {
    struct Case {
        const char* name;
        bool widgets;
        bool statesInMachine;
    };
    const auto bare = std::make_unique<engine::AnimatorController>();
    for (const Case c : {Case{"no widgets", false, true}, Case{"a machine without the states", true, false}}) {
        SCOPED_TRACE(c.name);
        CharacterDialog* npc = MakeNpc("npc", c.widgets);
        if (!c.statesInMachine) npc->anim->runtimeAnimatorController = bare.get();
        const float start = Now();
        EXPECT_TRUE(npc->Say("Anyone?"));
        EXPECT_TRUE(npc->visible);
        if (c.widgets) {
            EXPECT_EQ(npc->dialogText->text, "");
        }
        RunUntil(start, 5.25f);
        EXPECT_FALSE(npc->visible);
        if (c.widgets) {
            EXPECT_EQ(npc->player->text(), "Anyone?");
        }
    }
}

// ---- Series -----------------------------------------------------------------------------

class DialogSeriesTest : public CharacterDialogTest {
protected:
    // When each change of the line and the callback happened, in seconds since the start.
    std::vector<std::string> Watch(CharacterDialog* npc, float start, float seconds) {
        std::vector<std::string> seen;
        std::string last = npc->dialog;
        while (Now() - start < seconds) {
            Frames(1);
            if (npc->dialog != last) seen.push_back(npc->dialog + "@" + std::to_string(Now() - start).substr(0, 4));
            last = npc->dialog;
            if (called) seen.push_back("done@" + std::to_string(Now() - start).substr(0, 4));
            called = false;
        }
        return seen;
    }
    bool called = false;
};

TEST_F(DialogSeriesTest, ThreeLinesAtZeroSixAndTwelveAndTheCallbackAtEighteen) {
    CharacterDialog* npc = MakeNpc("npc");
    const float start = Now();
    npc->ShowSeries({"one", "two", "three"}, [&] { called = true; });
    EXPECT_EQ(npc->dialog, "one");
    EXPECT_EQ(Watch(npc, start, 19.0f), (std::vector<std::string>{"two@6.00", "three@12.0", "done@18.0"}));
}

TEST_F(DialogSeriesTest, LinesGoneFromTheListAreSkippedAndTheCallbackStillRuns) {
    CharacterDialog* npc = MakeNpc("npc");
    auto lines = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"one", "two", "three"});
    const float start = Now();
    npc->ShowSeries(lines, [&] { called = true; });
    RunUntil(start, 1.0f);
    lines->resize(1);
    EXPECT_EQ(Watch(npc, start, 19.0f), std::vector<std::string>{"done@18.0"});
    EXPECT_EQ(npc->dialog, "one");

    // An empty series calls back at once.
    npc->ShowSeries(std::vector<std::string>{}, [&] { called = true; });
    EXPECT_TRUE(called);
}

// ---- Once-only lines --------------------------------------------------------------------

TEST_F(CharacterDialogTest, AOnceOnlyLineIsMarkedOnlyWhenItWentUp) {
    CharacterDialog* npc = MakeNpc("npc");
    const float start = Now();
    npc->Say("Busy");
    // Refused while the bubble is up: not marked, so it can still be shown later.
    EXPECT_FALSE(npc->ShowIfNotSeen("intro", "Welcome!", false));
    EXPECT_EQ(Prefs().GetInt("dialog-intro", -1), -1);
    int calls = 0;
    EXPECT_FALSE(npc->ShowSeriesIfNotSeen("tour", {"This way", "And here"}, [&] { ++calls; }));
    EXPECT_FALSE(CharacterDialog::HasThoughtShown("tour"));
    EXPECT_FALSE(npc->ShowSeriesIfNotSeen("empty", std::vector<std::string>{}, [&] { ++calls; }, true));

    // Forced by default: it goes up over the busy bubble and is marked.
    EXPECT_TRUE(npc->ShowIfNotSeen("intro", "Welcome!"));
    EXPECT_EQ(npc->dialog, "Welcome!");
    EXPECT_EQ(Prefs().GetInt("dialog-intro"), 1);
    EXPECT_FALSE(npc->ShowIfNotSeen("intro", "Welcome again!"));
    EXPECT_EQ(npc->dialog, "Welcome!");

    RunUntil(start, 6.0f);
    EXPECT_TRUE(npc->ShowSeriesIfNotSeen("tour", {"This way", "And here"}, [&] { ++calls; }));
    EXPECT_TRUE(CharacterDialog::HasThoughtShown("tour"));
    RunUntil(start, 19.0f);
    EXPECT_EQ(npc->dialog, "And here");
    EXPECT_FALSE(npc->ShowSeriesIfNotSeen("tour", {"This way"}, [&] { ++calls; }, true));
    RunUntil(start, 21.0f);
    EXPECT_EQ(calls, 1);

    // Any stored value but 1 reads as not shown.
    Prefs().SetInt("dialog-odd", 2);
    EXPECT_FALSE(CharacterDialog::HasThoughtShown("odd"));
}

// The child shows a once-only line, lets its frame end (the store writes at the end of each
// frame) and reports; the parent kills it and starts a new NPC from the file.
TEST_F(CharacterDialogTest, AOnceOnlyLineStaysSeenAfterAKillAndRestart) {
    const engine::testing::TempFolder dir("hole-dialog-kill");
    const std::filesystem::path file = dir / "prefs.db";

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = testsupport::ForkChild([&]() -> int {
        close(fds[0]);
        if (!UseStoreFile(file)) return 2;
        CharacterDialog* npc = MakeNpc("npc");
        const char shown = npc->ShowIfNotSeen("secret", "Psst!") ? 'y' : 'n';
        engine.Step(1.0f / 60.0f);
        if (write(fds[1], &shown, 1) != 1) return 3;
        for (;;) engine.Step(1.0f / 60.0f);
    });
    ASSERT_GT(child, 0);
    close(fds[1]);
    char shown = 0;
    pollfd waiting{fds[0], POLLIN, 0};
    ASSERT_GT(poll(&waiting, 1, 20000), 0);
    ASSERT_EQ(read(fds[0], &shown, 1), 1);
    EXPECT_TRUE(testsupport::KillChild(child));
    close(fds[0]);
    EXPECT_EQ(shown, 'y');

    auto opened = engine::PreferenceStore::Open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    engine::PreferenceStore::SetCurrent(std::move(*opened));
    CharacterDialog* npc = MakeNpc("npc");
    EXPECT_FALSE(npc->ShowIfNotSeen("secret", "Psst!"));
    EXPECT_FALSE(npc->visible);
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
}

}  // namespace
}  // namespace worldtest
