/*
 * Tests how the activity service counts its holders and orders its two steps, the state machine's
 * switch and the window. The scripted state machine and window service answer inside the call, so
 * a test holds the service up just by setting a flag and releases it by raising the matching
 * event. The answers of Enter and Exit are collected as text in the order they arrive, which is
 * what most of the checks compare. With neither service given, the service falls back to reporting
 * the window as shown and hidden.
 */
#include "publisher/core/activity/ActivityService.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace Mirelo {
namespace {

// A state machine whose start-up and transitions run as the test says.
class ScriptedStates : public IStateService {
public:
    bool IsInitialized() const override { return true; }
    void Initialize() override {}
    void Deinitialize() override {}
    bool IsStartingUp() const override { return startingUp; }
    bool IsShuttingDown() const override { return false; }
    bool IsInTransition() const override { return inTransition; }
    engine::Event<bool>& StartupFinished() override { return startupFinished; }
    engine::Event<>& TransitionFinished() override { return transitionFinished; }
    engine::Event<const std::string&, const std::string&>& ActiveStateChanged() override { return activeStateChanged; }
    // Completes at once: the key is recorded and ActiveStateChanged has been raised before the
    // call returns.
    void SwitchState(const std::string& key, bool) override {
        switched.push_back(key);
        Activate(key);
    }
    // Goes back to "game" before answering, so the service hears of the state change first and of
    // the success second.
    void LeaveState(const std::string& key, bool, std::function<void(bool)> done) override {
        left.push_back(key);
        Activate("game");
        done(true);
    }
    // Sets the new state before raising the event, because a handler may call LeaveState from
    // inside it and must find the new state active. Tests also call this directly to play someone
    // else switching the state.
    void Activate(const std::string& key) {
        const std::string previous = active;
        active = key;
        activeStateChanged.Invoke(previous, key);
    }
    // Clears the flag before raising the event, so that a handler that asks IsInTransition again
    // does not go back to waiting.
    void EndTransition() {
        inTransition = false;
        transitionFinished.Invoke();
    }

    bool startingUp = false;
    bool inTransition = false;
    std::string active = "game";
    std::vector<std::string> switched, left;
    engine::Event<bool> startupFinished;
    engine::Event<> transitionFinished;
    engine::Event<const std::string&, const std::string&> activeStateChanged;
};

// Answers inside the call. The count of shown windows tells whether several enters opened one
// window or more, and hideSucceeds lets a test refuse the hiding.
class ScriptedWindows : public IUIService {
public:
    bool IsInitialized() const override { return true; }
    void Initialize() override {}
    void Deinitialize() override {}
    void ShowActivityWindow(std::function<void(WindowResult)> done) override {
        ++shown;
        done(WindowResult::Shown);
    }
    void HideActivityWindow(std::function<void(bool)> done) override { done(hideSucceeds); }
    int shown = 0;
    bool hideSucceeds = true;
};

class ActivityServiceTest : public Testing::CoreServicesFixture {
protected:
    // The core's own activity service, over a state machine and window service of the test's
    // (none: the program's, which has neither).
    void Start(IStateService* states = nullptr, IUIService* windows = nullptr) {
        // Info lines pass the logger, so that the fallbacks' lines can be read.
        StartCore(ConfigWith(R"("activityConfig": {"activityStateKey": "activity"},
            "Mirelo.FilteredLoggerConfigurator.LoggerConfiguratorConfigNode": {
                "releaseBuildFilterSettings": {"outputType": "Mirelo.FilteredLogger.EngineLogOutput", "typeFilter": 7},
                "devBuildFilterSettings": {"outputType": "Mirelo.FilteredLogger.EngineLogOutput", "typeFilter": 7}})"));
        ASSERT_NE(Core::GetService<ActivityService>(), nullptr);
        ASSERT_TRUE(Core::GetService<ActivityService>()->IsInitialized());
        // One service is enough to replace both: a null passed along with it means there is none
        // of that kind, and its fallback applies.
        if (states || windows) Core::GetService<ActivityService>()->UseServices(states, windows);
    }
    // Records each callback's answer, in order.
    IActivityService::Callback Note(std::vector<std::string>& into, std::string name) {
        // The vector is held by reference and must outlive a callback that is still waiting; the
        // name is copied.
        return [&into, name](bool result) { into.push_back(name + (result ? " true" : " false")); };
    }

    // Members, so that they outlive the core's stop in the tear-down.
    ScriptedStates states;
    ScriptedWindows windows;
    std::vector<std::string> answers;
};

TEST_F(ActivityServiceTest, LaterHoldersOnlyCountAndTheLastExitEnds) {
    engine::LogCapture log;
    Start();
    ActivityService& service = *Core::GetService<ActivityService>();
    service.Enter(true, Note(answers, "enter 1"));
    service.Enter(true, Note(answers, "enter 2"));
    // The count goes 1, 2 with the enters and back to 1 here, so this exit succeeds but the
    // activity stays entered. The next one brings it to 0 and ends it.
    service.Exit(true, Note(answers, "exit 1"));
    EXPECT_TRUE(service.IsEntered());
    service.Exit(true, Note(answers, "exit 2"));
    EXPECT_FALSE(service.IsEntered());
    EXPECT_EQ(answers, (std::vector<std::string>{"enter 1 true", "enter 2 true", "exit 1 true", "exit 2 true"}));
    // Without a state machine or window service the window's fallbacks are taken.
    EXPECT_TRUE(log.Contains("Activity cannot show ActivityWindow. Reporting successful show anyways."));
    EXPECT_TRUE(log.Contains("Activity was already entered. Raising entered state to '2'"));
    EXPECT_TRUE(log.Contains("Activity entered state released. Current entered state is '1'"));
    EXPECT_TRUE(log.Contains("Activity cannot hide ActivityWindow. Reporting successful hide anyways."));
}

TEST_F(ActivityServiceTest, AnExitWithoutEnterFails) {
    engine::LogCapture log;
    Start();
    ActivityService& service = *Core::GetService<ActivityService>();
    // Nothing is held, so the exit is answered with false and one error instead of taking the
    // count below zero.
    service.Exit(true, Note(answers, "exit"));
    EXPECT_EQ(answers, (std::vector<std::string>{"exit false"}));
    EXPECT_EQ(log.Count(engine::LogType::Error, "Trying to exit Activity when it was not entered.\n "), 1);
    EXPECT_FALSE(service.IsEntered());
}

TEST_F(ActivityServiceTest, AnEnterCancelsAnExitThatWaitsForATransition) {
    Start(&states, &windows);
    ActivityService& service = *Core::GetService<ActivityService>();
    // Set before the first Enter, which therefore has to wait for TransitionFinished, and so does
    // the Exit after it.
    states.inTransition = true;
    service.Enter(true, Note(answers, "enter A"));
    service.Exit(true, Note(answers, "exit"));
    EXPECT_TRUE(answers.empty());
    service.Enter(true, Note(answers, "enter B"));
    // The second Enter ends the waiting Exit with false and is itself answered at once, although
    // the first Enter has not switched the state yet.
    EXPECT_EQ(answers, (std::vector<std::string>{"exit false", "enter B true"}));
    // The first enter goes on once the transition is over.
    states.EndTransition();
    // Two enters led to one switch and one window; the cancelled exit left nothing behind that
    // would undo them.
    EXPECT_EQ(states.switched, std::vector<std::string>{"activity"});
    EXPECT_EQ(windows.shown, 1);
    EXPECT_EQ(answers.back(), "enter A true");
    EXPECT_TRUE(service.IsEntered());
}

TEST_F(ActivityServiceTest, TheActivityStateIsEnteredAndLeftWithTheWindow) {
    Start(&states, &windows);
    ActivityService& service = *Core::GetService<ActivityService>();
    service.Enter(true, Note(answers, "enter"));
    EXPECT_EQ(states.active, "activity");
    EXPECT_EQ(windows.shown, 1);
    service.Exit(true, Note(answers, "exit"));
    EXPECT_EQ(states.left, std::vector<std::string>{"activity"});
    EXPECT_EQ(answers, (std::vector<std::string>{"enter true", "exit true"}));

    // The state entered by someone else is left again with a warning.
    engine::LogCapture log;
    // The service is no longer entered at this point, so the change to "activity" counts as
    // foreign. It answers from within the event by leaving the state, which puts "game" back
    // before Activate returns.
    states.Activate("activity");
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Activity State became active without use of Core.Activity"), 1);
    EXPECT_EQ(states.active, "game");
}

TEST_F(ActivityServiceTest, AWindowThatStaysFailsTheExit) {
    windows.hideSucceeds = false;
    Start(&states, &windows);
    ActivityService& service = *Core::GetService<ActivityService>();
    service.Enter();
    service.Exit(true, Note(answers, "exit"));
    EXPECT_EQ(answers, (std::vector<std::string>{"exit false"}));
    // The window is hidden before the state is left: when the hiding fails, the exit stops there
    // and the activity state stays active.
    EXPECT_TRUE(states.left.empty());
}

TEST_F(ActivityServiceTest, AnExitDuringTheStateMachinesStartUpEndsTheEnter) {
    Start(&states, nullptr);
    ActivityService& service = *Core::GetService<ActivityService>();
    // Raised after Start, so the core itself comes up normally and just the Enter below finds the
    // state machine starting.
    states.startingUp = true;
    service.Enter(true, Note(answers, "enter"));
    service.Exit(true, Note(answers, "exit"));
    // The waiting enter is answered first, with false, and then the exit with true, since the
    // activity is indeed not entered.
    EXPECT_EQ(answers, (std::vector<std::string>{"enter false", "exit true"}));
    // The start-up ending later enters nothing.
    states.startingUp = false;
    states.startupFinished.Invoke(true);
    EXPECT_TRUE(states.switched.empty());
}

}  // namespace
}  // namespace Mirelo
