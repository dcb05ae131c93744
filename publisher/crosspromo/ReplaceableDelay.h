#pragma once
// ReplaceableDelay: a wait of some seconds that tests can put their own wait in place of. By
// default it is the engine's Delay of the seconds in whole milliseconds (truncated), which
// completes on the engine's timer thread.

#include <functional>
#include <mutex>

#include "engine/core/Task.h"

namespace Mirelo::CrossPromo {

class ReplaceableDelay {
public:
    using Function = std::function<engine::Task<void>(double seconds)>;

    // An empty function puts the engine's Delay back.
    void Set(Function delay) {
        std::lock_guard lock(mutex_);
        delay_ = std::move(delay);
    }

    engine::Task<void> Wait(double seconds) const {
        Function delay;
        {
            std::lock_guard lock(mutex_);
            delay = delay_;
        }
        if (delay) return delay(seconds);
        return engine::Delay(static_cast<int>(seconds * 1000.0));
    }

private:
    mutable std::mutex mutex_;
    Function delay_;
};

}  // namespace Mirelo::CrossPromo
