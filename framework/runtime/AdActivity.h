#pragma once
// AdActivity: the ad start and end notifications, raised by the game's ad policy (which lives
// above the framework) and heard by framework and world code that must not include it, such
// as the timed boosters, which stop their clocks while an ad plays.

#include "engine/core/Event.h"

namespace Tavik::Core {

struct AdActivity {
    // A rewarded video or an interstitial starts showing.
    static inline engine::Event<> adStarted;
    // A rewarded video ends (granted, cancelled or failed), or an interstitial closes or fails
    // to show; it may come without an adStarted before it.
    static inline engine::Event<> adFinished;
};

}  // namespace Tavik::Core
