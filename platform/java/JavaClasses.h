#pragma once
// The Java classes this machine provides behind the JavaBridge: the few platform classes the
// game's code reaches (locale, bundle, exception, intent, the engine's player activity and
// its package manager), and the publisher's wrappers of outside SDKs, each calling its local
// stand-in.
//
// Sections:
//   1. Java-side objects other code may look into (bundles, exceptions, lists, records)
//   2. The device locale
//   3. Registration
//
// Class names and their methods (static unless marked "on the instance"):
//   java.util.Locale                getDefault() -> Locale or null; on the instance getCountry(),
//                                   getLanguage()
//   android.os.Bundle               new(); on the instance putInt, putLong, putFloat, putDouble,
//                                   putBoolean, putString (key, value)
//   java.lang.Exception             new(message); on the instance getMessage(), toString()
//   android.content.Intent          new(action); on the instance getAction()
//   engine.player.EnginePlayer      field currentActivity; on it getPackageManager(),
//                                   startActivity(intent); on the package manager
//                                   getLaunchIntentForPackage(name) -> Intent or null
//   java.lang.Thread                on the instance getName(), getUncaughtExceptionHandler();
//                                   on the handler uncaughtException(thread, throwable), which
//                                   records the crash with the crash-report stand-in and ends
//                                   the process with exit code 10, as an uncaught exception does
//   android.os.Looper               getMainLooper(); on it getThread() (the thread "main")
//   com.mirelo.nativeutils.NativeUtils
//                                   field instance; on it getISOCountry() (the device's
//                                   three-letter country), GetAndroidSystemProperty(name) ("")
//   com.vandrel.sdk.firebase.core.Analytics
//                                   getInstance() (on it setEngineProxyListener(listener),
//                                   getAppInstanceId() answered by "AppInstanceIdReceived"(id)),
//                                   logEvent(name), logEvent(name, bundle), setConsent(bool),
//                                   setUserId(id), setUserProperty(name, value),
//                                   setSessionTimeoutDuration(long)
//   com.vandrel.sdk.firebase.FCrashlytics
//                                   setCustomKey(key, String|int|float|boolean), logMessage,
//                                   setUserId, logException(exception),
//                                   setCrashlyticsCollectionEnabled(bool)
//   com.mirelo.firebase.remoteconfig.FirebaseRemoteConfigWrapper
//                                   getInstance(); on it setEngineProxyListener(listener),
//                                   initialize(long) answered by "InitializeSucceeded"(),
//                                   fetch() answered by "FetchSucceeded"() or "FetchFailed"(),
//                                   getConfigEntries() -> list (size(), get(i) -> entry with
//                                   fields "key" and "value"); reading entries after the wrapper
//                                   was initialised again during the fetch throws
//                                   java.lang.IllegalStateException
//   com.mirelo.gaid.GoogleAdvertisingId
//                                   fetchAdvertisingIdInfo(listener) answered by
//                                   "AdvertisingIdInfoReceived"(limited, id, errorMessage)
//   com.mirelo.privacy.usercentrics.CoreUsercentrics
//                                   getInstance(); on it showFirstLayerIfNeeded(listener,
//                                   pauseEngine, popupLayout, forcePopup), showSecondLayer(
//                                   listener, pauseEngine), answered by "ResponseReceived"(json)
//                                   or "ResponseFailed"(error)
// Listener answers come on the thread each stand-in is set to (see its settings).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/device/JavaBridge.h"
#include "engine/serialization/Json.h"

namespace platform {

class LocalAnalyticsSuite;
class LocalConsentPlatform;
class LocalAdvertisingIdProvider;
class LocalPackageManager;

// ---- 1. Java-side objects -----------------------------------------------------------------

// android.os.Bundle: the put calls in order, and the values by key.
class JavaBundle final : public engine::JavaInstance {
public:
    struct Put {
        std::string method;  // "putInt", "putString", ...
        std::string key;
        engine::JavaValue value;
    };

    JavaBundle();
    std::vector<Put> puts() const;
    // The values as a JSON object (a later put of a key replaces the earlier one).
    engine::JsonNode ToJson() const;

private:
    void Record(std::string method, std::string key, engine::JavaValue value);
    mutable std::mutex mutex_;
    std::vector<Put> puts_;
};

// java.lang.Exception.
class JavaThrowable final : public engine::JavaInstance {
public:
    explicit JavaThrowable(std::string message, std::string javaType = "java.lang.Exception");
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// A read-only java.util.List.
class JavaList final : public engine::JavaInstance {
public:
    explicit JavaList(std::vector<engine::JavaValue> items);

private:
    std::vector<engine::JavaValue> items_;
};

// An object with text fields only (the remote configuration's entries).
class JavaRecord final : public engine::JavaInstance {
public:
    JavaRecord(std::string className, std::vector<std::pair<std::string, std::string>> fields);
};

// ---- 2. The device locale -----------------------------------------------------------------

// What java.util.Locale.getDefault() reports. Settings, section "locale": {"language": "en",
// "country": "US"}; "present": false makes getDefault() give null.
class DeviceLocale {
public:
    explicit DeviceLocale(const engine::JsonNode& settings);
    struct Value {
        bool present = true;
        std::string language;
        std::string country;
    };
    Value Get() const;
    void Set(std::string language, std::string country);
    void SetAbsent();
    std::string Iso3Country() const;
    void SetIso3Country(std::string country);

private:
    mutable std::mutex mutex_;
    Value value_;
    std::string iso3Country_;
};

// ---- 3. Registration ------------------------------------------------------------------------

// The exit code of a process ended by an uncaught exception.
inline constexpr int UncaughtExceptionExitCode = 10;

struct JavaClassServices {
    std::shared_ptr<LocalAnalyticsSuite> analytics;
    std::shared_ptr<LocalConsentPlatform> consent;
    std::shared_ptr<LocalAdvertisingIdProvider> advertisingId;
    std::shared_ptr<LocalPackageManager> packages;
    std::shared_ptr<DeviceLocale> locale;
};

// Registers every class above against these stand-ins (replacing earlier registrations) and
// gives the names registered.
std::vector<std::string> RegisterJavaClasses(const JavaClassServices& services);

}  // namespace platform
