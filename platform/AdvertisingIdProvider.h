#pragma once
// The platform's advertising-identifier service, as the publisher's wrapper uses it, and its
// local stand-in: a fixed identifier and limit-ad-tracking flag from the settings, answered
// after a delay on the configured thread (a Java thread by default, as on a device).
//
// Settings, section "advertisingId":
//   id:                      the identifier (default the all-zero identifier)
//   limitAdTracking:         bool (default false)
//   errorMessage:            text carried in every answer (default empty)
//   replyDelaySeconds:       default 0.1
//   callbackThread:          "main", "worker" (default) or "caller"
// The identifier is only ever logged masked.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/serialization/Json.h"
#include "platform/CallbackDispatcher.h"

namespace platform {

struct AdvertisingIdAnswer {
    bool isLimitAdTrackingEnabled = false;
    std::string id;
    std::string errorMessage;
};

class IAdvertisingIdProvider {
public:
    virtual ~IAdvertisingIdProvider() = default;
    virtual void FetchAdvertisingIdInfo(std::function<void(const AdvertisingIdAnswer&)> reply) = 0;
};

class LocalAdvertisingIdProvider final : public IAdvertisingIdProvider {
public:
    LocalAdvertisingIdProvider(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings);

    void FetchAdvertisingIdInfo(std::function<void(const AdvertisingIdAnswer&)> reply) override;

    // Scripting.
    void SetAnswer(AdvertisingIdAnswer answer);
    AdvertisingIdAnswer answer() const;
    void SetReplyDelay(double seconds);
    void SetCallbackThread(CallbackThread thread);
    int fetchCount() const;

private:
    std::shared_ptr<CallbackDispatcher> dispatcher_;
    mutable std::mutex mutex_;
    AdvertisingIdAnswer answer_;
    double replyDelay_ = 0.1;
    CallbackThread thread_ = CallbackThread::Worker;
    int fetchCount_ = 0;
};

}  // namespace platform
