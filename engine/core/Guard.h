#pragma once
// Guard: the engine's exception boundary. Every callback the engine runs on behalf of game
// code (a frame callback, a queued main-thread item, an event handler, a task continuation)
// runs inside one, so a fault in one callback is logged and the next one still runs.

#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/log/Debug.h"

namespace engine {

// Runs fn; returns true when it returned normally, false when it threw. What it threw is
// logged with `origin` as the place it escaped from. Nothing is allocated unless fn throws.
template <class F>
bool Guard(std::string_view origin, F&& fn) {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (const std::exception& e) {
        Debug::LogException(e, origin);
    } catch (...) {
        Debug::LogException(std::string_view("unknown exception"), origin);
    }
    return false;
}

}  // namespace engine
