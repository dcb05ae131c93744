// The analytics bridge.
//
// Sections:
//   1. FirebaseWrapper
//   2. AndroidFirebase (start, consent, events, the Java listener)
//   3. FirebaseService

#include "publisher/core/firebase/FirebaseService.h"

#include <exception>
#include <utility>

#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"
#include "platform/Masking.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/core/utilities/Errors.h"

// Registers the analytics classes, creates the one implementation object and forwards events, user
// data and consent to static Java methods through CallJava. Initialize installs the Java listener
// and then, at once or when the core has started, sends the stored consent and follows its
// changes. The app-instance id travels the other way: from the listener to the main thread,
// through the core service and into the implementation. The consent pointer and the two
// subscriptions are shared state, so Unsubscribe has to run before that pointer is replaced or
// cleared.
ENGINE_REGISTER(Mirelo::IFirebase);
ENGINE_REGISTER(Mirelo::AndroidFirebase, Mirelo::IFirebase);
ENGINE_REGISTER(Mirelo::IFirebaseService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::FirebaseService, Mirelo::CoreService, Mirelo::IFirebaseService);

MIRELO_DECLARE_SERVICE(Mirelo::IFirebaseService, Mirelo::ServiceDeclaration().IdentifyingType().FailCoreOnFailure());
// AndroidFirebase looks the consent service up while it initializes, so this service names it as a
// requirement.
MIRELO_DECLARE_SERVICE(Mirelo::FirebaseService, Mirelo::ServiceDeclaration().RequiredServices({"Mirelo::IConsentService"}));

namespace Mirelo {

// ---- FirebaseWrapper ---------------------------------------------------------------------------

IFirebase& FirebaseWrapper::Instance() {
    // The static local runs the lambda once. If no type qualifies, the null result is kept too,
    // and each later call throws again without a new search.
    static std::unique_ptr<IFirebase> instance = [] {
        for (const engine::TypeInfo* type : engine::Types::InheritingFrom<IFirebase>()) {
            // The search also yields types that cannot be built, such as an abstract interface;
            // they are passed over, as is a type whose creation gives null.
            if (type->isAbstract || !type->create) continue;
            std::unique_ptr<IFirebase> made = engine::Types::Create<IFirebase>(type->fullName);
            if (!made) continue;
            Log::InfoFormat("Created: {0}", type->fullName);
            return made;
        }
        return std::unique_ptr<IFirebase>();
    }();
    if (!instance) throw InvalidOperationException("No Firebase implementation found.");
    return *instance;
}

// ---- AndroidFirebase ---------------------------------------------------------------------------

namespace {

// Fills an android.os.Bundle from the parameters, each by its value's type.
engine::JavaObject MakeBundle(const FirebaseParameters& parameters) {
    engine::JavaObject bundle = engine::JavaObject::New("android.os.Bundle");
    for (const auto& entry : parameters) {
        // A named reference, not a structured binding: clang 14 cannot capture bindings.
        const auto& key = entry.first;
        const auto& value = entry.second;
        // The alternative held by the variant picks the Bundle method, so the C++ type decides
        // what Java receives: std::int32_t 5 goes through putInt, std::int64_t 5 through putLong.
        // The last branch takes std::string, the one alternative left; a type added to the variant
        // would land there as well and needs its own branch.
        std::visit(
            [&bundle, &key](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::int32_t>) {
                    bundle.Call<void>("putInt", key, v);
                } else if constexpr (std::is_same_v<V, std::int64_t>) {
                    bundle.Call<void>("putLong", key, v);
                } else if constexpr (std::is_same_v<V, float>) {
                    bundle.Call<void>("putFloat", key, v);
                } else if constexpr (std::is_same_v<V, double>) {
                    bundle.Call<void>("putDouble", key, v);
                } else if constexpr (std::is_same_v<V, bool>) {
                    bundle.Call<void>("putBoolean", key, v);
                } else {
                    bundle.Call<void>("putString", key, v);
                }
            },
            value);
    }
    return bundle;
}

// An event logged while the consent dialog waits for its answer finds the status Unknown, as
// expected: the consent service says so once instead of a warning per event.
bool ConsentAnswerAwaited(IConsentService* consent, Mirelo::ConsentStatus status) {
    // The order matters: the service is asked to note the wait only for an Unknown status and a
    // non-null pointer. Without a service the result is false, so the caller logs its warning for
    // each event.
    return status == Mirelo::ConsentStatus::Unknown && consent && consent->NoteWaitingForAnswer();
}

}  // namespace

// The subscribed handlers capture this, so they must be removed before the object goes.
AndroidFirebase::~AndroidFirebase() { Unsubscribe(); }

template <class F>
void AndroidFirebase::CallJava(const char* operation, F&& call) {
    try {
        // Created on demand, because calls can come before Initialize or after Deinitialize has
        // reset the class.
        if (!javaClass_) javaClass_ = std::make_unique<engine::JavaClass>(JavaClassName);
        call(*javaClass_);
    } catch (const std::exception& e) {
        Log::ErrorFormat("AndroidFirebase {0} failed: {1}", operation, e.what());
    }
}

void AndroidFirebase::Initialize() {
    javaClass_ = std::make_unique<engine::JavaClass>(JavaClassName);
    // The three calls share one CallJava, so a failure in one skips those after it. The listener
    // is set before the id is requested, so it is in place for the answer.
    CallJava("Initialize", [](const engine::JavaClass& javaClass) {
        engine::JavaObject wrapper = javaClass.CallStatic<engine::JavaObject>("getInstance");
        wrapper.Call<void>("setEngineProxyListener", std::make_shared<AndroidFirebaseNativeProxy>());
        wrapper.Call<void>("getAppInstanceId");
    });

    // Drops the subscriptions of an earlier run while consentService_ still points to the service
    // they were made on. Without this a repeated run would add a second core handler.
    Unsubscribe();
    consentService_ = Core::GetService<IConsentService>();
    if (Core::IsInitialized()) {
        CheckConsent();
    } else {
        coreStarted_ = Core::InitializationSucceeded().Add([this] {
            Core::InitializationSucceeded().Remove(coreStarted_);
            coreStarted_ = {};
            // The consent service may have been made after this implementation first started.
            if (!consentService_) consentService_ = Core::GetService<IConsentService>();
            CheckConsent();
        });
    }
    // Set even when a Java call failed and was dropped, or while the consent step still waits for
    // the core.
    isInitialized_ = true;
}

void AndroidFirebase::Deinitialize() {
    isInitialized_ = false;
    // The consent service stops after this one and must not be called once it is gone.
    Unsubscribe();
    // Cleared after Unsubscribe, which skips removing the consent handler when this pointer is
    // null.
    consentService_ = nullptr;
    javaClass_.reset();
}

// Can be repeated: both handles are reset, so a second call finds nothing to remove.
void AndroidFirebase::Unsubscribe() {
    if (coreStarted_.IsValid()) Core::InitializationSucceeded().Remove(coreStarted_);
    coreStarted_ = {};
    if (consentChanged_.IsValid() && consentService_) consentService_->ConsentChanged().Remove(consentChanged_);
    consentChanged_ = {};
}

void AndroidFirebase::CheckConsent() {
    ApplyConsent();
    // A valid handle means the handler is already attached; adding another would apply each change
    // twice.
    if (!consentService_ || consentChanged_.IsValid()) return;
    consentChanged_ = consentService_->ConsentChanged().Add([this](ConsentType type) {
        if (Overlaps(type, ConsentType::Legal)) ApplyConsent();
    });
}

void AndroidFirebase::ApplyConsent() {
    switch (ConsentStatus()) {
        case Mirelo::ConsentStatus::Granted:
            SetConsent(true);
            break;
        case Mirelo::ConsentStatus::Denied:
            SetConsent(false);
            break;
        // Nothing is sent without an answer, so Java keeps the setting it had.
        case Mirelo::ConsentStatus::Unknown:
            break;
    }
}

Mirelo::ConsentStatus AndroidFirebase::ConsentStatus() const {
    return consentService_ ? consentService_->GetConsentStatus(FirebaseConsentTemplateId)
                           : Mirelo::ConsentStatus::Unknown;
}

void AndroidFirebase::LogEvent(const std::string& eventName) {
    const Mirelo::ConsentStatus status = ConsentStatus();
    // The status decides only about the warning; the call below runs for every status. Denied, for
    // example, warns and still passes the event on.
    if (status != Mirelo::ConsentStatus::Granted && !ConsentAnswerAwaited(consentService_, status))
        Log::WarningFormat("Firebase Consent Status is '{0}'. Won't log Firebase events.", ToString(status));
    CallJava("LogEvent", [&](const engine::JavaClass& javaClass) { javaClass.CallStatic<void>("logEvent", eventName); });
}

void AndroidFirebase::LogEvent(const std::string& eventName, const FirebaseParameters& parameters) {
    const Mirelo::ConsentStatus status = ConsentStatus();
    if (status != Mirelo::ConsentStatus::Granted && !ConsentAnswerAwaited(consentService_, status))
        Log::WarningFormat("Firebase Consent Status is '{0}'. Won't log Firebase events.", ToString(status));
    // The bundle is built inside the lambda so that an exception while filling it is also caught
    // by CallJava.
    CallJava("LogEvent", [&](const engine::JavaClass& javaClass) {
        javaClass.CallStatic<void>("logEvent", eventName, MakeBundle(parameters));
    });
}

void AndroidFirebase::LogEventOnce(const std::string& eventName) {
    engine::PreferenceStore& preferences = engine::PreferenceStore::Current();
    const std::string key = TrackedKey(eventName);
    // Any non-zero value counts as sent. For "level_1" the key is "event_level_1_tracked": the
    // first call reads 0, stores 1 and logs; later calls return here.
    if (preferences.GetInt(key, 0) != 0) return;
    // Marked before it is sent: the event counts as logged even when consent is missing.
    preferences.SetInt(key, 1);
    LogEvent(eventName);
}

void AndroidFirebase::SetConsent(bool hasConsent) {
    CallJava("SetConsent", [&](const engine::JavaClass& javaClass) { javaClass.CallStatic<void>("setConsent", hasConsent); });
}

void AndroidFirebase::SetUserId(const std::string& userId) {
    CallJava("SetUserId", [&](const engine::JavaClass& javaClass) { javaClass.CallStatic<void>("setUserId", userId); });
}

void AndroidFirebase::SetUserPropertyString(const std::string& name, const std::string& propertyString) {
    CallJava("SetUserPropertyString", [&](const engine::JavaClass& javaClass) {
        javaClass.CallStatic<void>("setUserProperty", name, propertyString);
    });
}

void AndroidFirebase::SetSessionTimeoutDuration(std::int64_t seconds) {
    CallJava("SetSessionTimeoutDuration", [&](const engine::JavaClass& javaClass) {
        javaClass.CallStatic<void>("setSessionTimeoutDuration", seconds);
    });
}

AndroidFirebaseNativeProxy::AndroidFirebaseNativeProxy() : engine::JavaProxy(InterfaceName) {
    // The string is the callback name that this handler answers to.
    Handle("AppInstanceIdReceived", [](std::string id) {
        Log::InfoFormat("AndroidFirebaseNativeProxy AppInstanceIdReceived: {0}", platform::Mask(id));
        // Stored on the main thread, where it is read.
        ThreadUtility::ExecuteOnMainThread([id = std::move(id)] {
            // The proxy keeps no pointer to the implementation; it finds the service when the task
            // runs, and the id is dropped if there is none.
            if (IFirebaseService* service = Core::GetService<IFirebaseService>()) service->SetAppInstanceId(id);
        });
    });
}

// ---- FirebaseService ---------------------------------------------------------------------------

FirebaseService::FirebaseService() : firebase_(FirebaseWrapper::Instance()) {}

}  // namespace Mirelo
