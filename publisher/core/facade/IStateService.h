#pragma once
// IStateService and IUIService: the state machine and the window service of the publisher's
// wider framework. This program contains neither (Core finds no class for them); the contracts
// hold the calls the activity service makes on them, so that a program that has them, or a
// test, can serve those calls.

#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

class IStateService : public virtual ICoreService {
public:
    virtual bool IsStartingUp() const = 0;
    virtual bool IsShuttingDown() const = 0;
    virtual bool IsInTransition() const = 0;
    // Raised when the start-up ends, with its outcome.
    virtual engine::Event<bool>& StartupFinished() = 0;
    virtual engine::Event<>& TransitionFinished() = 0;
    // (previous state's key, new state's key).
    virtual engine::Event<const std::string&, const std::string&>& ActiveStateChanged() = 0;
    virtual void SwitchState(const std::string& key, bool withTransition) = 0;
    // Leaves the state (back to the one before it); `done` gets whether it was left.
    virtual void LeaveState(const std::string& key, bool withTransition, std::function<void(bool)> done) = 0;
};

class IUIService : public virtual ICoreService {
public:
    enum class WindowResult { Shown, Cancelled };
    virtual void ShowActivityWindow(std::function<void(WindowResult)> done) = 0;
    // `done` gets whether the window was hidden.
    virtual void HideActivityWindow(std::function<void(bool)> done) = 0;
};

}  // namespace Mirelo
