#pragma once
// Helpers shared by the network tests: waiting for the main-thread queue to deliver what the
// network workers posted, with a deadline so that a lost completion fails instead of hanging.

#include <chrono>
#include <thread>

#include "engine/core/MainThread.h"

namespace engine::testing {

// Drains the main-thread queue until `done()` holds or `limit` has passed; true when it held.
template <class Predicate>
bool DrainUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        MainThread::Drain();
        if (done()) break;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace engine::testing
