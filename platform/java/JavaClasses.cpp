/*
 * Builds the Java classes the game expects from the platform and its SDK wrappers, with lambdas
 * standing in for Java methods and fields. RegisterJavaClasses ties each class name to a factory
 * that captures the local service it needs, and the Make functions turn that service into a class
 * object. Calls go from the bridge through a lambda into the service; answers return through a
 * listener proxy. The analytics, crash, remote configuration and looper classes share one suite.
 * Wrong or null arguments are raised as Java exceptions, as a Java caller would expect.
 */
#include "platform/java/JavaClasses.h"

// Sections:
//   1. Java-side objects
//   2. The device locale
//   3. Platform classes: locale, bundle, exception, intent, player activity, native utility,
//      main looper
//   4. Analytics and crash reporting wrappers
//   5. Remote configuration wrapper
//   6. Advertising identifier and consent wrappers
//   7. Registration

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/log/Debug.h"
#include "platform/AdvertisingIdProvider.h"
#include "platform/AnalyticsSuite.h"
#include "platform/ConsentPlatform.h"
#include "platform/DeviceServices.h"
#include "platform/PlatformSettings.h"

namespace platform {

using engine::JavaArgs;
using engine::JavaException;
using engine::JavaObject;
using engine::JavaProxyPtr;
using engine::JavaValue;
using engine::JsonNode;

namespace {

// A Java-side object or class assembled from lambdas.
class Definition final : public engine::JavaInstance {
public:
    using JavaInstance::Field;
    using JavaInstance::JavaInstance;
    using JavaInstance::Method;
};

// Called before a request is started, so that a null listener fails in the caller's own call. The
// callbacks built afterwards use the listener without checking it again.
void RequireListener(const JavaProxyPtr& listener, const char* method) {
    if (!listener) throw JavaException("java.lang.NullPointerException", std::string(method) + ": listener is null");
}

// The JSON form of a value handed to the Java side (bundle values, crash keys).
JsonNode ToJson(const JavaValue& value) {
    return std::visit(
        [&value](const auto& v) -> JsonNode {
            using V = std::decay_t<decltype(v)>;
            // The types are matched exactly, so the JSON keeps numbers and booleans as such: an
            // int 5 becomes the number 5, not the text "5". Java null becomes JSON null, and
            // whatever is left, such as an object, is stored as its text form.
            if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::int32_t> ||
                          std::is_same_v<V, std::int64_t> || std::is_same_v<V, float> ||
                          std::is_same_v<V, double> || std::is_same_v<V, std::string>) {
                return JsonNode(v);
            } else if constexpr (std::is_same_v<V, engine::JavaNull>) {
                return JsonNode();
            } else {
                return JsonNode(engine::JavaValueToString(value));
            }
        },
        value);
}

}  // namespace

// ---- 1. Java-side objects -----------------------------------------------------------------

JavaBundle::JavaBundle() : JavaInstance("android.os.Bundle") {
    // The value is wrapped with its C++ type intact, so puts() can still tell putInt with 5 from
    // putLong with 5 by both the method name and the value's type.
    Method("putInt", [this](std::string key, std::int32_t value) { Record("putInt", std::move(key), value); });
    Method("putLong", [this](std::string key, std::int64_t value) { Record("putLong", std::move(key), value); });
    Method("putFloat", [this](std::string key, float value) { Record("putFloat", std::move(key), value); });
    Method("putDouble", [this](std::string key, double value) { Record("putDouble", std::move(key), value); });
    Method("putBoolean", [this](std::string key, bool value) { Record("putBoolean", std::move(key), value); });
    Method("putString", [this](std::string key, std::string value) { Record("putString", std::move(key), value); });
    // Counts distinct keys, not calls: two puts under "a" and one under "b" give 2, while puts()
    // lists three entries.
    Method("size", [this] { return static_cast<std::int32_t>(ToJson().size()); });
}

void JavaBundle::Record(std::string method, std::string key, JavaValue value) {
    std::lock_guard lock(mutex_);
    puts_.push_back(Put{std::move(method), std::move(key), std::move(value)});
}

std::vector<JavaBundle::Put> JavaBundle::puts() const {
    std::lock_guard lock(mutex_);
    return puts_;
}

JsonNode JavaBundle::ToJson() const {
    std::lock_guard lock(mutex_);
    JsonNode values = JsonNode::object();
    // The puts are replayed in call order, so the last value put under a key wins. The platform::
    // prefix is needed because this member hides the free function of the same name.
    for (const auto& put : puts_) values[put.key] = platform::ToJson(put.value);
    return values;
}

JavaThrowable::JavaThrowable(std::string message, std::string javaType)
    : JavaInstance(std::move(javaType)), message_(std::move(message)) {
    Method("getMessage", [this] { return message_; });
    // An exception with the message "boom" reads "java.lang.Exception: boom"; with an empty
    // message only the class name is left, without the colon.
    Method("toString", [this] { return className() + (message_.empty() ? "" : ": " + message_); });
}

JavaList::JavaList(std::vector<JavaValue> items) : JavaInstance("java.util.ArrayList"), items_(std::move(items)) {
    Method("size", [this] { return static_cast<std::int32_t>(items_.size()); });
    Method("get", [this](std::int32_t index) -> JavaValue {
        // The sign is tested before the cast to an unsigned type. For a list of two items, 0 and 1
        // are valid, and 2 throws "Index 2 out of bounds for length 2".
        if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
            throw JavaException("java.lang.IndexOutOfBoundsException",
                                "Index " + std::to_string(index) + " out of bounds for length " +
                                    std::to_string(items_.size()));
        }
        return items_[static_cast<std::size_t>(index)];
    });
}

JavaRecord::JavaRecord(std::string className, std::vector<std::pair<std::string, std::string>> fields)
    : JavaInstance(std::move(className)) {
    for (auto& [name, value] : fields) {
        // Each getter keeps its own copy of the value, as the fields parameter is gone once the
        // constructor returns.
        Field(name, [value = value] { return JavaValue(value); });
    }
}

// ---- 2. The device locale -----------------------------------------------------------------

DeviceLocale::DeviceLocale(const JsonNode& settings) {
    const JsonNode section = PlatformSettings::Section(settings, "locale");
    value_.present = PlatformSettings::Bool(section, "present", true);
    value_.language = PlatformSettings::Text(section, "language", "en");
    value_.country = PlatformSettings::Text(section, "country", "US");
    // The three-letter code is a separate setting. It is not derived from the country, so the two
    // have to be kept in step by whoever changes them.
    iso3Country_ = PlatformSettings::Text(section, "iso3Country", "USA");
}

std::string DeviceLocale::Iso3Country() const {
    std::lock_guard lock(mutex_);
    return iso3Country_;
}

void DeviceLocale::SetIso3Country(std::string country) {
    std::lock_guard lock(mutex_);
    iso3Country_ = std::move(country);
}

DeviceLocale::Value DeviceLocale::Get() const {
    std::lock_guard lock(mutex_);
    return value_;
}

void DeviceLocale::Set(std::string language, std::string country) {
    std::lock_guard lock(mutex_);
    // Setting a language and country also makes an absent locale present again, but leaves the
    // three-letter country code untouched.
    value_ = Value{true, std::move(language), std::move(country)};
}

void DeviceLocale::SetAbsent() {
    std::lock_guard lock(mutex_);
    // Only the flag changes. The old language and country stay in value_, so readers must look at
    // present before they use them.
    value_.present = false;
}

namespace {

// ---- 3. Platform classes ------------------------------------------------------------------

std::shared_ptr<engine::JavaInstance> MakeLocaleClass(const std::shared_ptr<DeviceLocale>& locale) {
    auto javaClass = std::make_shared<Definition>("java.util.Locale");
    javaClass->Method("getDefault", [locale]() -> JavaObject {
        // One snapshot is taken per getDefault call, so country and language belong together. A
        // later change of the device locale shows in the next getDefault, not in locale objects
        // already handed out. An absent locale gives a null object.
        const DeviceLocale::Value value = locale->Get();
        if (!value.present) return JavaObject();
        auto object = std::make_shared<Definition>("java.util.Locale");
        object->Method("getCountry", [country = value.country] { return country; });
        object->Method("getLanguage", [language = value.language] { return language; });
        // "en" with "US" gives "en_US"; with an empty country the underscore is left out and the
        // text is "en".
        object->Method("toString", [text = value.language + (value.country.empty() ? "" : "_" + value.country)] {
            return text;
        });
        return JavaObject(object);
    });
    return javaClass;
}

JavaObject MakeIntent(std::string action, std::string package) {
    auto intent = std::make_shared<Definition>("android.content.Intent");
    intent->Method("getAction", [action] { return action; });
    intent->Method("getPackage", [package] { return package; });
    return JavaObject(intent);
}

std::shared_ptr<engine::JavaInstance> MakeIntentClass() {
    auto javaClass = std::make_shared<Definition>("android.content.Intent");
    // An intent made through the constructor has an empty package; only the package manager's
    // launch intents carry one.
    javaClass->Method(engine::JavaBridge::ConstructorName,
                      [](std::string action) { return MakeIntent(std::move(action), std::string()); });
    return javaClass;
}

std::shared_ptr<engine::JavaInstance> MakePlayerClass(const std::shared_ptr<LocalPackageManager>& packages) {
    auto packageManager = std::make_shared<Definition>("android.content.pm.PackageManager");
    packageManager->Method("getLaunchIntentForPackage", [packages](std::string name) -> JavaObject {
        // A package that is not installed gives a null intent, so the caller has to test the
        // result before starting it.
        if (!packages->IsInstalled(name)) return JavaObject();
        return MakeIntent("android.intent.action.MAIN", name);
    });
    auto activity = std::make_shared<Definition>("android.app.Activity");
    // The activity and package manager are built once per class object, so repeated reads of
    // currentActivity return the same activity.
    activity->Method("getPackageManager", [packageManager] { return JavaObject(packageManager); });
    activity->Method("startActivity", [](JavaObject intent) {
        // A null intent is logged as "(null)" instead of being called, and no application is
        // launched in either case. Any other object passed here must have a getAction method.
        const std::string action = intent.IsNull() ? std::string("(null)") : intent.Call<std::string>("getAction");
        engine::Debug::Log("Activity stand-in: startActivity " + action);
    });
    auto javaClass = std::make_shared<Definition>(engine::JavaBridge::PlayerClassName);
    // The activity holds the package manager but not the class, so no cycle keeps them alive.
    javaClass->Field("currentActivity", [activity] { return JavaValue(JavaObject(activity)); });
    return javaClass;
}

std::shared_ptr<engine::JavaInstance> MakeNativeUtilsClass(const std::shared_ptr<DeviceLocale>& locale) {
    auto instance = std::make_shared<Definition>("com.mirelo.nativeutils.NativeUtils");
    instance->Method("getISOCountry", [locale] { return locale->Iso3Country(); });
    // The answer is an empty string whatever property is asked for.
    instance->Method("GetAndroidSystemProperty", [](std::string /*name*/) { return std::string(); });
    auto javaClass = std::make_shared<Definition>("com.mirelo.nativeutils.NativeUtils");
    javaClass->Field("instance", [instance] { return JavaValue(JavaObject(instance)); });
    return javaClass;
}

// The main looper's thread, whose uncaught-exception handler records the crash and then ends
// the process the way the platform's default handler does.
std::shared_ptr<engine::JavaInstance> MakeLooperClass(const std::shared_ptr<LocalAnalyticsSuite>& suite) {
    auto handler = std::make_shared<Definition>("java.lang.Thread$UncaughtExceptionHandler");
    // The game gets here by walking getMainLooper, getThread and getUncaughtExceptionHandler. This
    // method does not return: a call ends the whole process, on whichever thread it was made.
    handler->Method("uncaughtException", [suite](JavaObject thread, JavaObject throwable) {
        const std::string threadName = thread.IsNull() ? std::string("(null)") : thread.Call<std::string>("getName");
        // A JavaThrowable is described by its toString, with its message. A null is written as
        // "(null)", and an object of another kind by its class name, since it may have no toString
        // to call.
        const std::string description = throwable.As<JavaThrowable>() ? throwable.Call<std::string>("toString")
                                        : throwable.IsNull()            ? std::string("(null)")
                                                                        : throwable.className();
        suite->RecordCrash(threadName, description);
        // _Exit runs no destructors or exit handlers and need not flush buffers, so the C output
        // streams are flushed here first. The crash has to be recorded before this point for the
        // same reason.
        std::fflush(nullptr);
        std::_Exit(UncaughtExceptionExitCode);
    });
    auto thread = std::make_shared<Definition>("java.lang.Thread");
    thread->Method("getName", [] { return std::string("main"); });
    thread->Method("getUncaughtExceptionHandler", [handler] { return JavaObject(handler); });
    auto looper = std::make_shared<Definition>("android.os.Looper");
    looper->Method("getThread", [thread] { return JavaObject(thread); });
    auto javaClass = std::make_shared<Definition>("android.os.Looper");
    javaClass->Method("getMainLooper", [looper] { return JavaObject(looper); });
    return javaClass;
}

// ---- 4. Analytics and crash reporting wrappers ------------------------------------------------

// The object getInstance() gives: it holds the listener through which the app-instance
// identifier comes back.
class AnalyticsWrapperObject final : public engine::JavaInstance {
public:
    explicit AnalyticsWrapperObject(std::shared_ptr<LocalAnalyticsSuite> suite)
        : JavaInstance("com.vandrel.sdk.firebase.core.Analytics"), suite_(std::move(suite)) {
        Method("setEngineProxyListener", [this](JavaProxyPtr listener) {
            std::lock_guard lock(mutex_);
            listener_ = std::move(listener);
        });
        Method("getAppInstanceId", [this] {
            // The pending request holds only a weak pointer, so it does not keep the wrapper
            // alive; if the wrapper is gone when the identifier arrives, the answer is dropped.
            std::weak_ptr<engine::JavaInstance> weak = weak_from_this();
            suite_->RequestAppInstanceId([weak](std::string id) {
                auto self = std::static_pointer_cast<AnalyticsWrapperObject>(weak.lock());
                if (!self) return;
                // The listener is looked up when the answer comes, not when the request is made,
                // so one set or replaced in between is the one that is called.
                JavaProxyPtr listener = self->listener();
                if (listener) {
                    listener->Invoke("AppInstanceIdReceived", id);
                } else {
                    engine::Debug::LogWarning("Analytics stand-in: app instance id answered with no listener set");
                }
            });
        });
    }

    JavaProxyPtr listener() const {
        // Returns a copy, so the lock is already released when the caller invokes the listener,
        // which is then free to call setEngineProxyListener.
        std::lock_guard lock(mutex_);
        return listener_;
    }

private:
    std::shared_ptr<LocalAnalyticsSuite> suite_;
    mutable std::mutex mutex_;
    JavaProxyPtr listener_;
};

std::shared_ptr<engine::JavaInstance> MakeAnalyticsClass(const std::shared_ptr<LocalAnalyticsSuite>& suite) {
    // One wrapper is made per class object and returned by every getInstance call on it, so a
    // listener set through one call is still there for a request made through the next.
    auto instance = std::make_shared<AnalyticsWrapperObject>(suite);
    auto javaClass = std::make_shared<Definition>("com.vandrel.sdk.firebase.core.Analytics");
    javaClass->Method("getInstance", [instance] { return JavaObject(instance); });
    javaClass->Method("logEvent", [suite](std::string name) { suite->LogEvent(name, JsonNode::object()); });
    javaClass->Method("logEvent", [suite](std::string name, JavaObject bundle) {
        JsonNode params = JsonNode::object();
        // A null bundle means no parameters and logs an empty object, the same as the overload
        // without a bundle. An object that is not a JavaBundle throws before anything is logged.
        // ToJson takes a copy, so puts made after this call do not change the event.
        if (auto values = bundle.As<JavaBundle>()) {
            params = values->ToJson();
        } else if (!bundle.IsNull()) {
            throw JavaException("java.lang.ClassCastException", bundle.className() + " is not an android.os.Bundle");
        }
        suite->LogEvent(name, params);
    });
    javaClass->Method("setConsent", [suite](bool granted) { suite->SetAnalyticsConsent(granted); });
    javaClass->Method("setUserId", [suite](std::string id) { suite->SetUserId(id); });
    javaClass->Method("setUserProperty",
                      [suite](std::string name, std::string value) { suite->SetUserProperty(name, value); });
    javaClass->Method("setSessionTimeoutDuration",
                      [suite](std::int64_t seconds) { suite->SetSessionTimeoutDuration(seconds); });
    return javaClass;
}

std::shared_ptr<engine::JavaInstance> MakeCrashlyticsClass(const std::shared_ptr<LocalAnalyticsSuite>& suite) {
    auto javaClass = std::make_shared<Definition>("com.vandrel.sdk.firebase.FCrashlytics");
    javaClass->Method("setCustomKey", [suite](std::string key, JavaValue value) {
        // Null, objects and listeners are refused here, so ToJson below only meets the kinds it
        // stores as plain JSON values.
        const bool accepted = std::holds_alternative<std::string>(value) || std::holds_alternative<std::int32_t>(value) ||
                              std::holds_alternative<float>(value) || std::holds_alternative<bool>(value) ||
                              std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value);
        if (!accepted) {
            throw JavaException("java.lang.IllegalArgumentException",
                                "setCustomKey takes a String, int, long, float, double or boolean, not " +
                                    engine::JavaValueTypeName(value));
        }
        suite->SetCustomKey(key, ToJson(value));
    });
    javaClass->Method("logMessage", [suite](std::string message) { suite->LogCrashMessage(message); });
    javaClass->Method("setUserId", [suite](std::string id) { suite->SetCrashUserId(id); });
    javaClass->Method("logException", [suite](JavaObject exception) {
        if (exception.IsNull()) throw JavaException("java.lang.NullPointerException", "logException: exception is null");
        auto throwable = exception.As<JavaThrowable>();
        // An object that is not a JavaThrowable is not refused; it is recorded under its class
        // name, without a message.
        suite->RecordHandledException(throwable ? exception.Call<std::string>("toString") : exception.className());
    });
    javaClass->Method("setCrashlyticsCollectionEnabled",
                      [suite](bool enabled) { suite->SetCrashCollectionEnabled(enabled); });
    return javaClass;
}

// ---- 5. Remote configuration wrapper ------------------------------------------------------------

class RemoteConfigWrapperObject final : public engine::JavaInstance {
public:
    // A fetch is tied to the initialisation it started under through a counter. Say initialize
    // sets generation_ to 1 and a fetch starts, keeping 1. If initialize runs again, generation_
    // is 2; when the fetch then succeeds it stores 1 in fetchedIn_, and getConfigEntries throws
    // because 1 differs from 2. A successful fetch started after that stores 2 and makes the
    // entries readable again.
    explicit RemoteConfigWrapperObject(std::shared_ptr<LocalAnalyticsSuite> suite)
        : JavaInstance("com.mirelo.firebase.remoteconfig.FirebaseRemoteConfigWrapper"), suite_(std::move(suite)) {
        Method("setEngineProxyListener", [this](JavaProxyPtr listener) {
            std::lock_guard lock(mutex_);
            listener_ = std::move(listener);
        });
        Method("initialize", [this](std::int64_t minimumFetchIntervalSeconds) {
            {
                std::lock_guard lock(mutex_);
                // Raised before the suite is asked, so entries of an earlier fetch count as
                // outdated from the moment of the call, not from the InitializeSucceeded event.
                ++generation_;
            }
            auto weak = weak_from_this();
            suite_->InitializeRemoteConfig(minimumFetchIntervalSeconds, [weak] { Notify(weak, "InitializeSucceeded"); });
        });
        Method("fetch", [this] {
            std::uint64_t startedIn;
            {
                std::lock_guard lock(mutex_);
                // Read before the request goes out. Reading it in the answer instead would hide an
                // initialize call that came in between.
                startedIn = generation_;
            }
            auto weak = weak_from_this();
            suite_->FetchRemoteConfig([weak, startedIn](bool succeeded) {
                auto self = std::static_pointer_cast<RemoteConfigWrapperObject>(weak.lock());
                if (!self) return;
                // A failed fetch leaves both fields alone, so the entries of an earlier successful
                // fetch under the same initialisation stay readable. The lock ends with this
                // block, because Notify takes the same mutex.
                if (succeeded) {
                    std::lock_guard lock(self->mutex_);
                    self->fetched_ = true;
                    self->fetchedIn_ = startedIn;
                }
                Notify(weak, succeeded ? "FetchSucceeded" : "FetchFailed");
            });
        });
        Method("getConfigEntries", [this]() -> JavaObject {
            {
                std::lock_guard lock(mutex_);
                // The values belong to the initialisation the fetch started under; once the
                // wrapper was initialised again they are no longer there to read.
                if (fetched_ && fetchedIn_ != generation_) {
                    throw JavaException("java.lang.IllegalStateException",
                                        "remote config was reinitialized while fetching");
                }
            }
            std::vector<JavaValue> items;
            // Each entry becomes a record with "key" and "value" fields holding copies, so the
            // returned list does not follow later changes in the suite.
            for (auto& [key, value] : suite_->ActivatedRemoteConfig()) {
                items.emplace_back(JavaObject(std::make_shared<JavaRecord>(
                    "com.mirelo.firebase.remoteconfig.ConfigEntry",
                    std::vector<std::pair<std::string, std::string>>{{"key", key}, {"value", value}})));
            }
            return JavaObject(std::make_shared<JavaList>(std::move(items)));
        });
    }

private:
    // Static and given a weak pointer, so that a callback waiting in the suite does not extend the
    // wrapper's life. A wrapper that is gone is passed over silently; a missing listener is
    // logged, as the event is lost.
    static void Notify(const std::weak_ptr<engine::JavaInstance>& weak, const char* method) {
        auto self = std::static_pointer_cast<RemoteConfigWrapperObject>(weak.lock());
        if (!self) return;
        JavaProxyPtr listener;
        {
            std::lock_guard lock(self->mutex_);
            // Copied so that Invoke runs without the lock: a listener that calls getConfigEntries
            // from within FetchSucceeded would otherwise block on this same mutex.
            listener = self->listener_;
        }
        if (listener) {
            listener->Invoke(method);
        } else {
            engine::Debug::LogWarning(std::string("Remote config stand-in: ") + method + " with no listener set");
        }
    }

    std::shared_ptr<LocalAnalyticsSuite> suite_;
    std::mutex mutex_;
    JavaProxyPtr listener_;
    std::uint64_t generation_ = 0;
    bool fetched_ = false;
    std::uint64_t fetchedIn_ = 0;
};

std::shared_ptr<engine::JavaInstance> MakeRemoteConfigClass(const std::shared_ptr<LocalAnalyticsSuite>& suite) {
    // The generation counter and listener live in this one object, so getInstance must keep
    // returning it; a new wrapper per call would lose both between calls.
    auto instance = std::make_shared<RemoteConfigWrapperObject>(suite);
    auto javaClass = std::make_shared<Definition>("com.mirelo.firebase.remoteconfig.FirebaseRemoteConfigWrapper");
    javaClass->Method("getInstance", [instance] { return JavaObject(instance); });
    return javaClass;
}

// ---- 6. Advertising identifier and consent wrappers ---------------------------------------

std::shared_ptr<engine::JavaInstance> MakeAdvertisingIdClass(const std::shared_ptr<LocalAdvertisingIdProvider>& provider) {
    auto javaClass = std::make_shared<Definition>("com.mirelo.gaid.GoogleAdvertisingId");
    javaClass->Method("fetchAdvertisingIdInfo", [provider](JavaProxyPtr listener) {
        RequireListener(listener, "fetchAdvertisingIdInfo");
        // The callback owns a copy of the listener pointer, which keeps the proxy alive until the
        // answer has been delivered.
        provider->FetchAdvertisingIdInfo([listener](const AdvertisingIdAnswer& answer) {
            // The arguments go by position: the tracking limit flag, the identifier, then the
            // error text. Their order and types have to match the listener's method, and success
            // and failure use the same call.
            listener->Invoke("AdvertisingIdInfoReceived", answer.isLimitAdTrackingEnabled, answer.id,
                             answer.errorMessage);
        });
    });
    return javaClass;
}

std::string ReplyJson(const ConsentPlatformReply& reply) {
    JsonNode json = JsonNode::object();
    // Created up front so that a reply without consents still carries an empty array instead of
    // lacking the key. One granted consent for template "abc" adds an entry with "templateId" set
    // to "abc" and "status" set to true.
    json["consents"] = JsonNode::array();
    for (const auto& consent : reply.consents) {
        JsonNode entry = JsonNode::object();
        entry["templateId"] = consent.templateId;
        entry["status"] = consent.granted;
        json["consents"].push_back(std::move(entry));
    }
    json["shouldCollectConsent"] = reply.shouldCollectConsent;
    return engine::Json::Dump(json);
}

ConsentReplyCallback ReplyTo(JavaProxyPtr listener) {
    return [listener = std::move(listener)](const ConsentPlatformReply& reply) {
        // A reply leads to exactly one of the two listener methods. A non-empty error wins, and
        // any consents in the same reply are then not passed on.
        if (!reply.error.empty()) {
            listener->Invoke("ResponseFailed", reply.error);
        } else {
            listener->Invoke("ResponseReceived", ReplyJson(reply));
        }
    };
}

std::shared_ptr<engine::JavaInstance> MakeConsentClass(const std::shared_ptr<LocalConsentPlatform>& consent) {
    auto instance = std::make_shared<Definition>("com.mirelo.privacy.usercentrics.CoreUsercentrics");
    instance->Method("showFirstLayerIfNeeded",
                     [consent](JavaProxyPtr listener, bool shouldPauseEngine, std::int32_t popupLayout,
                               bool forcePopupDisplay) {
                         // The test must come before the listener is moved into ReplyTo below,
                         // after which this parameter is empty.
                         RequireListener(listener, "showFirstLayerIfNeeded");
                         engine::Debug::Log("Consent platform stand-in: first layer (pause engine " +
                                            std::string(shouldPauseEngine ? "on" : "off") + ", layout " +
                                            std::to_string(popupLayout) + ", forced " +
                                            (forcePopupDisplay ? "yes" : "no") + ")");
                         // Only the forced flag reaches the consent platform. The pause and layout
                         // arguments are accepted to match the Java signature and appear in the
                         // log line alone.
                         consent->ShowFirstLayerIfNeeded(forcePopupDisplay, ReplyTo(std::move(listener)));
                     });
    instance->Method("showSecondLayer", [consent](JavaProxyPtr listener, bool shouldPauseEngine) {
        RequireListener(listener, "showSecondLayer");
        engine::Debug::Log("Consent platform stand-in: second layer (pause engine " +
                           std::string(shouldPauseEngine ? "on" : "off") + ")");
        // There is no forced flag here, as the second layer is opened on request; the answer takes
        // the same path through ReplyTo as the first layer's.
        consent->ShowSecondLayer(ReplyTo(std::move(listener)));
    });
    auto javaClass = std::make_shared<Definition>("com.mirelo.privacy.usercentrics.CoreUsercentrics");
    javaClass->Method("getInstance", [instance] { return JavaObject(instance); });
    return javaClass;
}

}  // namespace

// ---- 7. Registration ------------------------------------------------------------------------

std::vector<std::string> RegisterJavaClasses(const JavaClassServices& services) {
    std::vector<std::string> names;
    // Keeps the returned list and the registered classes in step. The name is copied into the list
    // first, because the next line moves it away.
    auto add = [&names](std::string name, engine::JavaBridge::Factory factory) {
        names.push_back(name);
        engine::JavaBridge::RegisterClass(std::move(name), std::move(factory));
    };
    // The factories capture copies of the shared pointers, not the services struct, so that struct
    // may be gone by the time a class is made.
    add("java.util.Locale", [locale = services.locale] { return MakeLocaleClass(locale); });
    add("android.os.Bundle", [] {
        auto javaClass = std::make_shared<Definition>("android.os.Bundle");
        // Each construction makes a separate bundle, so puts into one event's parameters do not
        // show up in another's.
        javaClass->Method(engine::JavaBridge::ConstructorName, [] { return JavaObject(std::make_shared<JavaBundle>()); });
        return javaClass;
    });
    add("java.lang.Exception", [] {
        auto javaClass = std::make_shared<Definition>("java.lang.Exception");
        // Makes a JavaThrowable, which logException and the uncaught-exception handler recognise
        // by its C++ type; a plain Definition would lose its message there.
        javaClass->Method(engine::JavaBridge::ConstructorName,
                          [](std::string message) { return JavaObject(std::make_shared<JavaThrowable>(message)); });
        return javaClass;
    });
    add("android.content.Intent", [] { return MakeIntentClass(); });
    add(engine::JavaBridge::PlayerClassName, [packages = services.packages] { return MakePlayerClass(packages); });
    add("com.mirelo.nativeutils.NativeUtils", [locale = services.locale] { return MakeNativeUtilsClass(locale); });
    // The same suite goes to the looper, analytics, crash reporting and remote configuration
    // classes, so a crash caught by the looper's handler lands where the crash keys and messages
    // were sent.
    add("android.os.Looper", [suite = services.analytics] { return MakeLooperClass(suite); });
    add("com.vandrel.sdk.firebase.core.Analytics", [suite = services.analytics] { return MakeAnalyticsClass(suite); });
    add("com.vandrel.sdk.firebase.FCrashlytics", [suite = services.analytics] { return MakeCrashlyticsClass(suite); });
    add("com.mirelo.firebase.remoteconfig.FirebaseRemoteConfigWrapper",
        [suite = services.analytics] { return MakeRemoteConfigClass(suite); });
    add("com.mirelo.gaid.GoogleAdvertisingId",
        [provider = services.advertisingId] { return MakeAdvertisingIdClass(provider); });
    add("com.mirelo.privacy.usercentrics.CoreUsercentrics",
        [consent = services.consent] { return MakeConsentClass(consent); });
    return names;
}

}  // namespace platform
