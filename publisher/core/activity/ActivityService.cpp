/*
 * Counts the holders of one shared activity mode and drives a state machine and a window from that
 * count. The first enter waits out any startup or transition, asks for the configured state, and
 * shows the window once the machine reports that state active; the last exit hides the window and
 * then leaves the state. Callers' callbacks are queued in two lists, one for entering and one for
 * exiting, and answered together when the step ends. The awaiting flags link the two directions:
 * an exit during a wait, or an enter during a pending exit, reads them to decide what to cancel.
 */
#include "publisher/core/activity/ActivityService.h"

#include <utility>

#include "engine/types/Types.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"

ENGINE_REGISTER(Mirelo::IActivityService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::ActivityService, Mirelo::AsyncCoreService, Mirelo::IActivityService);

MIRELO_DECLARE_SERVICE(Mirelo::IActivityService,
                       Mirelo::ServiceDeclaration()
                           .TypeKey("servicesFacade/servicesConfig/activityModuleType", "Mirelo.ActivityService")
                           .FailCoreOnFailure());
// Nothing is required, only ordered: OnInitialize subscribes to the state service straight away,
// so that service has to come first if it exists, while the null checks below cover its absence.
MIRELO_DECLARE_SERVICE(Mirelo::ActivityService,
                       Mirelo::ServiceDeclaration().RequiredServices({}).InitializeAfterServices(
                           {"Mirelo::FilteredLoggerConfigurator::ILoggerConfiguratorService", "Mirelo::IStateService",
                            "Mirelo::IUIService"}));

namespace Mirelo {

namespace {

void CallAll(std::vector<IActivityService::Callback>& callbacks, bool result) {
    // Callbacks may queue new ones; those wait for the next call.
    std::vector<IActivityService::Callback> calling;
    // Emptying the member list before the first call also keeps the loop valid: a callback that
    // calls Enter or Exit would otherwise push into the vector being iterated.
    calling.swap(callbacks);
    for (auto& callback : calling) {
        // Enter and Exit queue callbacks without checking them, so an empty one can be in the
        // list.
        if (callback) callback(result);
    }
}

}  // namespace

// ---- 1. The service -----------------------------------------------------------------------------

void ActivityService::OnInitialize(InitializeCallback done) {
    std::shared_ptr<Config> configuration = ConfigTools::CurrentConfig();
    if (!configuration) configuration = ConfigTools::LoadConfig();
    if (configuration) config = configuration->GetConfigNode<ActivityConfig>();
    // From here config is non-null, so a missing configuration does not fail the start; an empty
    // state key is only reported when a switch is attempted.
    if (!config) config = std::make_shared<ActivityConfig>();
    Subscribe();
    done(true);
}

void ActivityService::OnDeinitialize(DeinitializeCallback done) {
    Unsubscribe();
    done();
}

// Unsubscribes before changing the overrides and subscribes again only if already initialised;
// otherwise OnInitialize does it later. A null argument does not fall back to the core's service.
void ActivityService::UseServices(IStateService* states, IUIService* windows) {
    Unsubscribe();
    useCoreServices_ = false;
    statesOverride_ = states;
    windowsOverride_ = windows;
    if (IsInitialized()) Subscribe();
}

IStateService* ActivityService::States() const {
    return useCoreServices_ ? Core::GetService<IStateService>() : statesOverride_;
}

IUIService* ActivityService::Windows() const {
    return useCoreServices_ ? Core::GetService<IUIService>() : windowsOverride_;
}

void ActivityService::Subscribe() {
    IStateService* states = States();
    if (!states) return;
    // Remembers the machine actually subscribed to, because States() may give a different one by
    // the time Unsubscribe runs.
    subscribedTo_ = states;
    activeState_ = states->ActiveStateChanged().Add(
        [this](const std::string& previous, const std::string& current) { OnActiveStateChanged(previous, current); });
}

void ActivityService::Unsubscribe() {
    if (!subscribedTo_) return;
    subscribedTo_->ActiveStateChanged().Remove(activeState_);
    // The startup and transition handlers are added on demand by EnterActivityState and capture
    // this, so a wait still pending has to be dropped here as well.
    subscribedTo_->StartupFinished().Remove(startup_);
    subscribedTo_->TransitionFinished().Remove(transition_);
    subscribedTo_ = nullptr;
}

// ---- 2. Entering ----------------------------------------------------------------------------------

void ActivityService::Enter(bool withTransition, Callback callback) {
    Log::Info("Activity Enter");
    enterWithTransition = withTransition;
    // Raised before any switch, since OnActiveStateChanged treats an active state with a zero
    // count as entered from outside and leaves it again.
    entered.Raise();
    // Example: A enters during a transition and exits, so the count is 0 and this flag is set; B
    // then enters. A's exit is answered false and B true at once, while the transition wait goes
    // on and later enters the state, which answers A's queued enter.
    if (isAwaitingStateTransitionDuringExit) {
        // The exit never got under way: it is cancelled and the activity stays.
        isAwaitingStateTransitionDuringExit = false;
        CallExitCallback(false);
        if (callback) callback(true);
        return;
    }
    // A value of 1 after the raise means this is the first holder.
    if (entered.Value() < 2) {
        isEntering = true;
        enterCallback.push_back(std::move(callback));
        if (States()) {
            EnterActivityState();
        } else {
            // With no window service either, this runs to the end synchronously: the callback is
            // called before Enter returns.
            ShowActivityWindow([this](bool) { FinishEntering(true); });
        }
        return;
    }
    Log::InfoFormat("Activity was already entered. Raising entered state to '{0}'", entered.Value());
    // A holder arriving while the first is still entering shares its result; after that the answer
    // is immediate.
    if (isEntering) {
        enterCallback.push_back(std::move(callback));
    } else if (callback) {
        callback(true);
    }
}

// Runs again from the top after each wait, so a startup that ends in a transition leads to a
// second wait before the switch.
void ActivityService::EnterActivityState() {
    IStateService* states = States();
    if (!states) return;
    if (states->IsShuttingDown()) {
        Log::Warning("Activity attempting to enter activity state while state machine is shutting down. This is a "
                     "prohibited action.");
        return;
    }
    if (states->IsStartingUp()) {
        Log::Info("Activity awaiting for state machine startup.");
        isAwaitingStateMachineStartup = true;
        startup_ = states->StartupFinished().Add([this, states](bool) {
            states->StartupFinished().Remove(startup_);
            // Exit clears this flag to cancel the wait; the handler then does nothing when startup
            // ends.
            if (!isAwaitingStateMachineStartup) return;
            isAwaitingStateMachineStartup = false;
            EnterActivityState();
        });
        return;
    }
    if (states->IsInTransition()) {
        Log::Info("Activity awaiting for end of state transition.");
        isAwaitingStateTransition = true;
        transition_ = states->TransitionFinished().Add([this, states] {
            states->TransitionFinished().Remove(transition_);
            OnTransitionFinished();
        });
        return;
    }
    // The conditional yields a temporary string in both cases, which the reference keeps alive to
    // the end of the function.
    const std::string& key = config ? config->activityStateKey : std::string();
    if (key.empty()) {
        Log::Error("Activity State in activity config is not configured. Check ActivityConfig.");
        return;
    }
    Log::InfoFormat("Enter ActivityState '{0}'", key);
    // Only requests the switch; entering is completed from OnActiveStateChanged when the machine
    // reports this key.
    states->SwitchState(key, enterWithTransition);
}

void ActivityService::OnTransitionFinished() {
    // Cleared first, because EnterActivityState below may set it again for another transition.
    isAwaitingStateTransition = false;
    if (isAwaitingStateTransitionDuringExit) {
        // The last holder left while the transition ran: the enter ends unfulfilled.
        isAwaitingStateTransitionDuringExit = false;
        FinishEntering(false);
        CallExitCallback(true);
        return;
    }
    EnterActivityState();
}

void ActivityService::OnActiveStateChanged(const std::string& previous, const std::string& current) {
    const std::string key = config ? config->activityStateKey : std::string();
    if (key.empty()) return;
    if (current == key) {
        Log::InfoFormat("ActivityState became active over '{0}'", previous);
        if (!entered.IsLocked()) {
            Log::Warning("Activity State became active without use of Core.Activity service. This is not recommended."
                         "Use 'Core.Activity.Enter' instead of manipulating ActivityState yourself.");
            LeaveActivityState();
            return;
        }
        // Enter callbacks are held until the window is shown, not merely until the state is
        // active.
        ShowActivityWindow([this](bool) { FinishEntering(true); });
    } else if (previous == key && !leavingActivityState_) {
        wasActivityStateAborted = true;
        Log::Info("ActivityState exited. It will be resumed once next state is loaded.");
    }
}

void ActivityService::ShowActivityWindow(std::function<void(bool)> shown) {
    Log::Info("Activity show ActivityWindow");
    IUIService* windows = Windows();
    if (!windows) {
        Log::Info("Activity cannot show ActivityWindow. Reporting successful show anyways.");
        shown(true);
        return;
    }
    windows->ShowActivityWindow([shown = std::move(shown)](IUIService::WindowResult result) {
        if (result == IUIService::WindowResult::Cancelled) {
            Log::Error("Something is interfering with ActivityWindow while Activity is using it. This should never "
                       "happen!");
            return;
        }
        shown(true);
    });
}

void ActivityService::FinishEntering(bool result) {
    Log::InfoFormat("Activity finish entering with result '{0}'", result);
    // Cleared before the callbacks run, so one that calls Enter again is answered at once instead
    // of being queued.
    isEntering = false;
    CallAll(enterCallback, result);
}

// ---- 3. Exiting -----------------------------------------------------------------------------------

void ActivityService::Exit(bool withTransition, Callback callback) {
    Log::Info("Activity Exit");
    // Queued before any check so that each outcome below can answer through CallExitCallback.
    exitCallback.push_back(std::move(callback));
    if (!entered.IsLocked()) {
        CallExitCallback(false);
        Log::ErrorFormat("Trying to exit Activity when it was not entered.\n {0}",
                         "Semaphore exception: Value is 0 when trying to release");
        return;
    }
    entered.Release();
    // Still locked means other holders remain: going from 2 to 1 answers true and leaves window
    // and state alone.
    if (entered.IsLocked()) {
        Log::InfoFormat("Activity entered state released. Current entered state is '{0}'", entered.Value());
        CallExitCallback(true);
        return;
    }
    // Kept in a member because leaving happens later, after the window has been hidden.
    lastExitStateWithTransition = withTransition;
    if (isAwaitingStateMachineStartup) {
        Log::Info("Exit Activity during state during state machine startup wait");
        isAwaitingStateMachineStartup = false;
        FinishEntering(false);
        CallExitCallback(true);
        return;
    }
    if (isAwaitingStateTransition) {
        Log::Info("Exit Activity during state transition wait");
        // The answer is deferred: true when the transition ends, or false if a new Enter comes
        // first.
        isAwaitingStateTransitionDuringExit = true;
        return;
    }
    // The state is left only after the window reports hidden. Exit callbacks are then called
    // without waiting for LeaveState to complete.
    HideActivityWindow([this](bool hidden) {
        const std::string key = config ? config->activityStateKey : std::string();
        if (hidden) {
            Log::InfoFormat("Hide Activity Window Success. Leaving ActivityState '{0}'", key);
            LeaveActivityState();
            CallExitCallback(true);
        } else {
            Log::Info("Hide Activity Window Fail.");
            Log::Info("Leaving ActivityState on exit cancel");
            // The window stays, so the exit did not happen; its callers still hear of it.
            CallExitCallback(false);
        }
    });
}

void ActivityService::HideActivityWindow(std::function<void(bool)> hidden) {
    Log::Info("Activity hide ActivityWindow");
    IUIService* windows = Windows();
    if (!windows) {
        Log::Info("Activity cannot hide ActivityWindow. Reporting successful hide anyways.");
        hidden(true);
        return;
    }
    windows->HideActivityWindow(std::move(hidden));
}

void ActivityService::LeaveActivityState() {
    IStateService* states = States();
    if (!states || !config || config->activityStateKey.empty()) return;
    // Set before the call so that a change reported during it is recognised as this service's own
    // exit, not as an interruption by another state.
    leavingActivityState_ = true;
    states->LeaveState(config->activityStateKey, lastExitStateWithTransition,
                       [this](bool) { leavingActivityState_ = false; });
}

void ActivityService::CallExitCallback(bool result) {
    Log::InfoFormat("Activity call exit callback with result '{0}'", result);
    CallAll(exitCallback, result);
}

}  // namespace Mirelo
