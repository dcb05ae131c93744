#pragma once
// Exceptions: the publisher's error policy. A helper that meets a bad argument or state hands
// the error to Throw; whether it is raised or only logged is the configuration's choice (the
// "diagnostics" node), so a release build can keep going on its fallback path while a
// development build stops at the fault.

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace Mirelo {

class PropertyTree;
template <class T>
class SmartProperty;

class Exceptions {
public:
    static constexpr std::string_view throwExceptionsPropertyPath = "throwExceptions";

    // Raised with every error that Throw does not raise. It may fire on any thread.
    static engine::SyncEvent<const std::exception&> WouldThrow;

    // Raises `error` when the policy says so; otherwise tells WouldThrow and writes
    // "Exception has not been thrown! " and the message to the engine's error log, and the
    // caller goes on with its own fallback.
    template <class E>
    static void Throw(const E& error) {
        if (ThrowExceptions()) throw error;
        Report(error);
    }

    // The current policy; false until the configuration has been read.
    static bool ThrowExceptions() { return throwExceptions_.load(std::memory_order_relaxed); }
    // Sets the policy directly, for start-up code that has its own source and for tests.
    // A property observed through Initialize overrides it at its next change.
    static void SetThrowExceptions(bool value) { throwExceptions_.store(value, std::memory_order_relaxed); }

    // Observes the property "throwExceptions" of the configuration's "diagnostics" sub-tree.
    // Without a tree, or with a tree that lacks the property, the policy is "true".
    static void Initialize(const std::shared_ptr<PropertyTree>& diagnostics);
    // Stops observing; the policy keeps its last value.
    static void Deinitialize();

private:
    static void Report(const std::exception& error);
    static void Apply(std::string_view value);

    static std::atomic<bool> throwExceptions_;
    static std::mutex observeMutex_;
    static std::shared_ptr<SmartProperty<std::string>> throwExceptionsProperty_;
    static engine::Subscription throwExceptionsSubscription_;
};

}  // namespace Mirelo
