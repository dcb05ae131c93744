/*
 * Keeps one atomic flag in step with a configuration property and logs the errors that the flag
 * keeps from being raised. Initialize subscribes to the property and applies its current value;
 * later changes pass through the same Apply. The mutex guards the property and its subscription,
 * not the flag.
 */
#include "publisher/core/utilities/Exceptions.h"

#include <algorithm>
#include <cctype>

#include "engine/log/Debug.h"
#include "publisher/core/json/PropertyTree.h"

namespace Mirelo {

engine::SyncEvent<const std::exception&> Exceptions::WouldThrow;
std::atomic<bool> Exceptions::throwExceptions_{false};
std::mutex Exceptions::observeMutex_;
std::shared_ptr<SmartProperty<std::string>> Exceptions::throwExceptionsProperty_;
engine::Subscription Exceptions::throwExceptionsSubscription_;

void Exceptions::Report(const std::exception& error) {
    WouldThrow(error);
    // Straight to the engine's log: the filtered logger may itself be what is failing.
    engine::Debug::LogError(std::string("Exception has not been thrown! ") + error.what());
}

void Exceptions::Apply(std::string_view value) {
    std::string lowered(value);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "TRUE" and "True" count as well; "1", "yes" or an empty value turn raising off.
    SetThrowExceptions(lowered == "true");
}

void Exceptions::Initialize(const std::shared_ptr<PropertyTree>& diagnostics) {
    // Deinitialize takes the same non-recursive mutex, so this must come before the lock below.
    Deinitialize();
    PropertyPtr property =
        diagnostics ? diagnostics->GetProperty(throwExceptionsPropertyPath) : nullptr;
    if (!property) {
        // A diagnostics node without the property is treated like a missing node.
        Apply("true");
        return;
    }
    std::lock_guard lock(observeMutex_);
    throwExceptionsProperty_ = property;
    // Subscribing before the value is read lets a change between the two steps still reach Apply.
    throwExceptionsSubscription_ = property->ValueChanged.Add([](const std::string& value) { Apply(value); });
    Apply(property->Value());
}

void Exceptions::Deinitialize() {
    std::lock_guard lock(observeMutex_);
    if (throwExceptionsProperty_) throwExceptionsProperty_->ValueChanged.Remove(throwExceptionsSubscription_);
    throwExceptionsProperty_.reset();
    throwExceptionsSubscription_ = {};
}

}  // namespace Mirelo
