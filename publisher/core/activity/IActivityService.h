#pragma once
// IActivityService: a counted "activity" mode during which the blocking activity window is
// shown and the state machine sits in its activity state. Callbacks get true on success, false
// on failure or cancellation; the short forms go with a transition and without a callback.

#include <functional>

#include "publisher/core/services/CoreService.h"

namespace Mirelo {

class IActivityService : public virtual ICoreService {
public:
    using Callback = std::function<void(bool)>;

    virtual bool IsEntered() const = 0;
    virtual void Enter(bool withTransition, Callback callback) = 0;
    virtual void Exit(bool withTransition, Callback callback) = 0;

    void Enter(bool withTransition) { Enter(withTransition, nullptr); }
    void Enter(Callback callback) { Enter(true, std::move(callback)); }
    void Enter() { Enter(true, nullptr); }
    void Exit(bool withTransition) { Exit(withTransition, nullptr); }
    void Exit(Callback callback) { Exit(true, std::move(callback)); }
    void Exit() { Exit(true, nullptr); }
};

}  // namespace Mirelo
