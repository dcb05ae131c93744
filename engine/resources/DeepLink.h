#pragma once
// DeepLink: addresses that bring the player back into the app (an account page returning to
// the game's own link, a notification). The platform, or a test, raises Activated with the
// whole address; listeners take what they need from it. The address may carry one-time codes,
// so the engine never logs it.
//
// Main thread only.

#include <string>

#include "engine/core/Event.h"

namespace engine {

class DeepLink {
public:
    static Event<const std::string&>& Activated();
    // Raises Activated with `url`.
    static void Open(const std::string& url);
};

}  // namespace engine
