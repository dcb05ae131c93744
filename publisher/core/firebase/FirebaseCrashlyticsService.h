#pragma once
// The crash-reporting bridge: custom keys, log messages, the user id and handled exceptions,
// passed to the publisher's Java wrapper "com.vandrel.sdk.firebase.FCrashlytics", with
// collection switched on or off by the consent of the analytics template id.

#include <exception>
#include <memory>
#include <string>

#include "engine/device/JavaBridge.h"
#include "engine/core/Event.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

class IConsentService;

class IFirebaseCrashlyticsService : public virtual ICoreService {
public:
    virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
    virtual void SetCustomKey(const std::string& key, std::int32_t value) = 0;
    virtual void SetCustomKey(const std::string& key, float value) = 0;
    virtual void SetCustomKey(const std::string& key, bool value) = 0;
    virtual void LogMessage(const std::string& message) = 0;
    virtual void SetUserId(const std::string& identifier) = 0;
    virtual void LogException(const std::exception& exception) = 0;
    virtual void SetCrashlyticsCollectionEnabled(bool enabled) = 0;
};

class AndroidFirebaseCrashlyticsService final : public CoreService, public IFirebaseCrashlyticsService {
public:
    static constexpr const char* JavaClassName = "com.vandrel.sdk.firebase.FCrashlytics";
    ~AndroidFirebaseCrashlyticsService() override;

    void SetCustomKey(const std::string& key, const std::string& value) override;
    // A string literal is text, not a truth value.
    void SetCustomKey(const std::string& key, const char* value) { SetCustomKey(key, std::string(value)); }
    void SetCustomKey(const std::string& key, std::int32_t value) override;
    void SetCustomKey(const std::string& key, float value) override;
    void SetCustomKey(const std::string& key, bool value) override;
    void LogMessage(const std::string& message) override;
    void SetUserId(const std::string& identifier) override;
    // Passed on as a java.lang.Exception carrying the exception's message.
    void LogException(const std::exception& exception) override;
    void SetCrashlyticsCollectionEnabled(bool enabled) override;

protected:
    void OnInitialize() override;
    void OnDeinitialize() override;

private:
    // Switches collection by the stored status; Unknown leaves it as it is. False for Unknown.
    bool ApplyConsent();
    template <class F>
    void CallJava(const char* operation, F&& call);

    std::unique_ptr<engine::JavaClass> javaClass_;
    IConsentService* consentService_ = nullptr;
    engine::Subscription consentChanged_;
};

}  // namespace Mirelo
