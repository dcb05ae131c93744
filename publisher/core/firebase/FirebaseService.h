#pragma once
// The analytics bridge: events with parameters, once-only events, the user id and user
// properties, the analytics app-instance identifier and the user's analytics consent, passed
// to the publisher's Java wrapper of the analytics suite.
//
// Sections:
//   1. Event parameters
//   2. IFirebase: the implementation contract, and FirebaseWrapper, its one object
//   3. AndroidFirebase: the implementation over "com.vandrel.sdk.firebase.core.Analytics"
//   4. IFirebaseService and FirebaseService: the core service in front of the implementation
//
// The implementation object lives for the whole run: the remote-configuration handler may
// start it before the services start, and FirebaseService starts it again. Events are passed
// on whatever the consent says (a warning tells when it is not granted): the suite itself
// applies the consent it was given.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/device/JavaBridge.h"
#include "engine/core/Event.h"
#include "publisher/core/consent/Consent.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

class IConsentService;

// ---- 1. Event parameters ------------------------------------------------------------------------

using FirebaseParameterValue = std::variant<std::int32_t, std::int64_t, float, double, bool, std::string>;
using FirebaseParameters = std::map<std::string, FirebaseParameterValue>;

// The consent platform's template id whose answer gates analytics and crash reporting.
inline constexpr const char* FirebaseConsentTemplateId = "42vRvlulK96R-F";

// ---- 2. IFirebase -------------------------------------------------------------------------------

class IFirebase {
public:
    virtual ~IFirebase() = default;
    virtual void LogEvent(const std::string& eventName) = 0;
    virtual void LogEvent(const std::string& eventName, const FirebaseParameters& parameters) = 0;
    virtual void LogEventOnce(const std::string& eventName) = 0;
    virtual void SetConsent(bool hasConsent) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void SetUserPropertyString(const std::string& name, const std::string& propertyString) = 0;
    virtual void SetSessionTimeoutDuration(std::int64_t seconds) = 0;
    // Absent until the suite reports it.
    virtual std::optional<std::string> AppInstanceId() const = 0;
    virtual void SetAppInstanceId(std::optional<std::string> id) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
};

class FirebaseWrapper {
public:
    // The implementation, made on first use from the first registered IFirebase class. Throws
    // InvalidOperationException when there is none.
    static IFirebase& Instance();
};

// ---- 3. AndroidFirebase -------------------------------------------------------------------------

class AndroidFirebase final : public IFirebase {
public:
    static constexpr const char* JavaClassName = "com.vandrel.sdk.firebase.core.Analytics";
    // The preference key that remembers a once-only event.
    static std::string TrackedKey(const std::string& eventName) { return "event_" + eventName + "_tracked"; }

    AndroidFirebase() = default;
    ~AndroidFirebase() override;

    void LogEvent(const std::string& eventName) override;
    void LogEvent(const std::string& eventName, const FirebaseParameters& parameters) override;
    void LogEventOnce(const std::string& eventName) override;
    void SetConsent(bool hasConsent) override;
    void SetUserId(const std::string& userId) override;
    void SetUserPropertyString(const std::string& name, const std::string& propertyString) override;
    void SetSessionTimeoutDuration(std::int64_t seconds) override;
    std::optional<std::string> AppInstanceId() const override { return appInstanceId_; }
    void SetAppInstanceId(std::optional<std::string> id) override { appInstanceId_ = std::move(id); }
    bool IsInitialized() const override { return isInitialized_; }
    // May run more than once; every run repeats every step.
    void Initialize() override;
    void Deinitialize() override;

    // The stored status of the analytics template id; Unknown without a consent service.
    Mirelo::ConsentStatus ConsentStatus() const;

private:
    void CheckConsent();
    void ApplyConsent();
    void Unsubscribe();
    // Runs one Java call; a failure is logged and dropped, as the caller can do nothing else.
    template <class F>
    void CallJava(const char* operation, F&& call);

    std::unique_ptr<engine::JavaClass> javaClass_;
    bool isInitialized_ = false;
    std::optional<std::string> appInstanceId_;
    IConsentService* consentService_ = nullptr;
    engine::Subscription coreStarted_;
    engine::Subscription consentChanged_;
};

// The Java listener of the analytics wrapper.
class AndroidFirebaseNativeProxy final : public engine::JavaProxy {
public:
    static constexpr const char* InterfaceName = "com.vandrel.sdk.firebase.core.EngineProxyListener";
    AndroidFirebaseNativeProxy();
};

// ---- 4. IFirebaseService and FirebaseService ----------------------------------------------------

class IFirebaseService : public virtual ICoreService {
public:
    virtual void LogEvent(const std::string& eventName) = 0;
    virtual void LogEvent(const std::string& eventName, const FirebaseParameters& parameters) = 0;
    virtual void LogEventOnce(const std::string& eventName) = 0;
    virtual void SetConsent(bool hasConsent) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void SetUserPropertyString(const std::string& name, const std::string& propertyString) = 0;
    virtual std::optional<std::string> AppInstanceId() const = 0;
    virtual void SetAppInstanceId(std::optional<std::string> id) = 0;
};

class FirebaseService final : public CoreService, public IFirebaseService {
public:
    FirebaseService();

    void LogEvent(const std::string& eventName) override { firebase_.LogEvent(eventName); }
    void LogEvent(const std::string& eventName, const FirebaseParameters& parameters) override {
        firebase_.LogEvent(eventName, parameters);
    }
    void LogEventOnce(const std::string& eventName) override { firebase_.LogEventOnce(eventName); }
    void SetConsent(bool hasConsent) override { firebase_.SetConsent(hasConsent); }
    void SetUserId(const std::string& userId) override { firebase_.SetUserId(userId); }
    void SetUserPropertyString(const std::string& name, const std::string& propertyString) override {
        firebase_.SetUserPropertyString(name, propertyString);
    }
    void SetSessionTimeoutDuration(std::int64_t seconds) { firebase_.SetSessionTimeoutDuration(seconds); }
    std::optional<std::string> AppInstanceId() const override { return firebase_.AppInstanceId(); }
    void SetAppInstanceId(std::optional<std::string> id) override { firebase_.SetAppInstanceId(std::move(id)); }

protected:
    void OnInitialize() override { firebase_.Initialize(); }
    void OnDeinitialize() override { firebase_.Deinitialize(); }

private:
    IFirebase& firebase_;
};

}  // namespace Mirelo
