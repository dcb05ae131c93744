/*
 * Passes crash-report data to a static Java class and ties collection to the user's consent.
 * Initialisation makes the Java class and applies the stored status; while that is Unknown, it
 * subscribes to consent changes and applies the status again on each Legal one. The setters and
 * log calls share one helper that catches standard exceptions and logs them under the operation's
 * name, so a failed Java call does not reach the caller.
 */
#include "publisher/core/firebase/FirebaseCrashlyticsService.h"

#include "engine/types/Types.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"

ENGINE_REGISTER(Mirelo::IFirebaseCrashlyticsService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::AndroidFirebaseCrashlyticsService, Mirelo::CoreService, Mirelo::IFirebaseCrashlyticsService);

MIRELO_DECLARE_SERVICE(Mirelo::IFirebaseCrashlyticsService,
                       Mirelo::ServiceDeclaration().IdentifyingType().FailCoreOnFailure());
MIRELO_DECLARE_SERVICE(Mirelo::AndroidFirebaseCrashlyticsService,
                       Mirelo::ServiceDeclaration().RequiredServices({"Mirelo::IFirebaseService"}));

namespace Mirelo {

// The subscribed lambda captures this, so it must be removed before the object goes;
// OnDeinitialize leaves it in place.
AndroidFirebaseCrashlyticsService::~AndroidFirebaseCrashlyticsService() {
    if (consentChanged_.IsValid() && consentService_) consentService_->ConsentChanged().Remove(consentChanged_);
}

template <class F>
void AndroidFirebaseCrashlyticsService::CallJava(const char* operation, F&& call) {
    try {
        // Made on demand for calls that come before OnInitialize or after OnDeinitialize. Being
        // inside the try, a failure here is logged like a failed call.
        if (!javaClass_) javaClass_ = std::make_unique<engine::JavaClass>(JavaClassName);
        call(*javaClass_);
    } catch (const std::exception& e) {
        Log::ErrorFormat("AndroidFirebaseCrashlyticsService {0} failed: {1}", operation, e.what());
    }
}

void AndroidFirebaseCrashlyticsService::OnInitialize() {
    // Runs outside CallJava's catch, so an exception here leaves OnInitialize instead of only
    // being logged.
    javaClass_ = std::make_unique<engine::JavaClass>(JavaClassName);
    consentService_ = Core::GetService<IConsentService>();
    // The order matters: ApplyConsent runs first, and a stored Granted or Denied ends the method
    // there. The IsValid test keeps a second initialisation from subscribing twice.
    if (ApplyConsent() || !consentService_ || consentChanged_.IsValid()) return;
    // Only an answer switches collection; the subscription stays for the service's life.
    consentChanged_ = consentService_->ConsentChanged().Add([this](ConsentType type) {
        if (Overlaps(type, ConsentType::Legal)) ApplyConsent();
    });
}

void AndroidFirebaseCrashlyticsService::OnDeinitialize() { javaClass_.reset(); }

bool AndroidFirebaseCrashlyticsService::ApplyConsent() {
    // A missing consent service counts as Unknown, so collection is left untouched rather than
    // switched off.
    const ConsentStatus status =
        consentService_ ? consentService_->GetConsentStatus(FirebaseConsentTemplateId) : ConsentStatus::Unknown;
    if (status == ConsentStatus::Unknown) return false;
    SetCrashlyticsCollectionEnabled(status == ConsentStatus::Granted);
    return true;
}

void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, const std::string& value) {
    CallJava("SetCustomKey", [&](const engine::JavaClass& c) { c.CallStatic<void>("setCustomKey", key, value); });
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, std::int32_t value) {
    CallJava("SetCustomKey", [&](const engine::JavaClass& c) { c.CallStatic<void>("setCustomKey", key, value); });
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, float value) {
    CallJava("SetCustomKey", [&](const engine::JavaClass& c) { c.CallStatic<void>("setCustomKey", key, value); });
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, bool value) {
    CallJava("SetCustomKey", [&](const engine::JavaClass& c) { c.CallStatic<void>("setCustomKey", key, value); });
}
void AndroidFirebaseCrashlyticsService::LogMessage(const std::string& message) {
    CallJava("LogMessage", [&](const engine::JavaClass& c) { c.CallStatic<void>("logMessage", message); });
}
void AndroidFirebaseCrashlyticsService::SetUserId(const std::string& identifier) {
    CallJava("SetUserId", [&](const engine::JavaClass& c) { c.CallStatic<void>("setUserId", identifier); });
}
void AndroidFirebaseCrashlyticsService::LogException(const std::exception& exception) {
    CallJava("LogException", [&](const engine::JavaClass& c) {
        // Only the text of what() crosses to Java; the C++ type of the exception is lost.
        c.CallStatic<void>("logException", engine::JavaObject::New("java.lang.Exception", std::string(exception.what())));
    });
}
void AndroidFirebaseCrashlyticsService::SetCrashlyticsCollectionEnabled(bool enabled) {
    CallJava("SetCrashlyticsCollectionEnabled",
             [&](const engine::JavaClass& c) { c.CallStatic<void>("setCrashlyticsCollectionEnabled", enabled); });
}

}  // namespace Mirelo
