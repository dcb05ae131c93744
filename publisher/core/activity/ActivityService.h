#pragma once
// ActivityService: the counted activity mode. The first holder enters the state machine's
// activity state ("activityConfig".activityStateKey) and shows the activity window once that
// state is active; later holders only count. The last holder's exit hides the window and
// leaves the state. Without a state machine the window is shown directly; without a window
// service showing and hiding are reported as done (this program has neither, so those logged
// fallbacks are what runs here).
//
// Sections:
//   1. The service (start, stop, the contract)
//   2. Entering
//   3. Exiting
//
// Main thread only; callbacks are called on it.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "publisher/core/activity/IActivityService.h"
#include "publisher/core/config/CoreConfigNodes.h"
#include "publisher/core/facade/IStateService.h"
#include "publisher/core/threading/Semaphore.h"

namespace Mirelo {

class ActivityService : public AsyncCoreService, public IActivityService {
public:
    using IActivityService::Enter;
    using IActivityService::Exit;

    // ---- 1. The service

    bool IsEntered() const override { return entered.IsLocked(); }
    void Enter(bool withTransition, Callback callback) override;
    void Exit(bool withTransition, Callback callback) override;

    // The state machine and window service to use in place of the core's (tests); either may
    // be none, which then stands for an absent service.
    void UseServices(IStateService* states, IUIService* windows);

    std::shared_ptr<ActivityConfig> config;
    std::vector<Callback> enterCallback;
    bool enterWithTransition = true;
    std::vector<Callback> exitCallback;
    bool isAwaitingStateTransition = false;
    bool isAwaitingStateMachineStartup = false;
    bool isAwaitingStateTransitionDuringExit = false;
    bool lastExitStateWithTransition = true;
    bool wasActivityStateAborted = false;
    Semaphore entered;
    bool isEntering = false;

protected:
    void OnInitialize(InitializeCallback done) override;
    void OnDeinitialize(DeinitializeCallback done) override;

private:
    IStateService* States() const;
    IUIService* Windows() const;
    void Subscribe();
    void Unsubscribe();

    // ---- 2. Entering
    void EnterActivityState();
    void OnActiveStateChanged(const std::string& previous, const std::string& current);
    void OnTransitionFinished();
    void ShowActivityWindow(std::function<void(bool)> shown);
    void FinishEntering(bool result);

    // ---- 3. Exiting
    void HideActivityWindow(std::function<void(bool)> hidden);
    void LeaveActivityState();
    void CallExitCallback(bool result);

    bool useCoreServices_ = true;
    IStateService* statesOverride_ = nullptr;
    IUIService* windowsOverride_ = nullptr;
    IStateService* subscribedTo_ = nullptr;
    engine::Subscription startup_, transition_, activeState_;
    bool leavingActivityState_ = false;
};

// Kept for older callers; refused at compile time.
class [[deprecated(
    "ActivityModule is obsolete. Use ActivityService instead. It is also recommended to use interfaces, so unless "
    "really necessary use IActivityService.")]] ActivityModule : public ActivityService {};

}  // namespace Mirelo
