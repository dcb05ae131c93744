// Remote configuration.
//
// Sections:
//   1. FirebaseRemoteConfigWrapper
//   2. AndroidFirebaseRemoteConfig and its Java listener
//   3. FirebaseRemoteConfigService
//   4. FirebaseRemoteConfigHandler

#include "publisher/core/firebase/FirebaseRemoteConfig.h"

#include <exception>
#include <utility>

#include "engine/types/Types.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/config/CoreConfigNodes.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/core/utilities/Errors.h"

ENGINE_REGISTER(Mirelo::IFirebaseRemoteConfig);
ENGINE_REGISTER(Mirelo::AndroidFirebaseRemoteConfig, Mirelo::IFirebaseRemoteConfig);
ENGINE_REGISTER(Mirelo::IFirebaseRemoteConfigService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::FirebaseRemoteConfigService, Mirelo::CoreService, Mirelo::IFirebaseRemoteConfigService);
ENGINE_REGISTER(Mirelo::FirebaseRemoteConfigHandler, Mirelo::IRemoteConfigHandler);

MIRELO_DECLARE_SERVICE(Mirelo::IFirebaseRemoteConfigService,
                       Mirelo::ServiceDeclaration().IdentifyingType().FailCoreOnFailure());
MIRELO_DECLARE_SERVICE(Mirelo::FirebaseRemoteConfigService,
                       Mirelo::ServiceDeclaration().RequiredServices({"Mirelo::IFirebaseService"}));

namespace Mirelo {

namespace {
constexpr const char* ClassFullName = "Mirelo::AndroidFirebaseRemoteConfig";
}  // namespace

// ---- FirebaseRemoteConfigWrapper ---------------------------------------------------------------

IFirebaseRemoteConfig& FirebaseRemoteConfigWrapper::Instance() {
    // The lambda runs on the first call and the static keeps its result for the rest of the
    // program. A null result is kept too: a class registered later is not picked up, and each call
    // throws.
    static std::unique_ptr<IFirebaseRemoteConfig> instance = [] {
        for (const engine::TypeInfo* type : engine::Types::InheritingFrom<IFirebaseRemoteConfig>()) {
            // Skips types that cannot be made, such as the interface itself. The first type that
            // can be made wins, so the order of the list decides between several.
            if (type->isAbstract || !type->create) continue;
            std::unique_ptr<IFirebaseRemoteConfig> made = engine::Types::Create<IFirebaseRemoteConfig>(type->fullName);
            if (!made) continue;
            Log::InfoFormat("Created: {0}", type->fullName);
            return made;
        }
        return std::unique_ptr<IFirebaseRemoteConfig>();
    }();
    if (!instance) throw InvalidOperationException("No Firebase Remote Config implementation found.");
    return *instance;
}

// ---- AndroidFirebaseRemoteConfig ---------------------------------------------------------------

AndroidFirebaseRemoteConfig::AndroidFirebaseRemoteConfig() : handle_(std::make_shared<Handle>()) {
    // The Java listener gets a weak reference to this handle and not to the object, so it neither
    // keeps the object alive nor holds a bare pointer to it.
    handle_->handler = this;
}

AndroidFirebaseRemoteConfig::~AndroidFirebaseRemoteConfig() {
    // A queued reply may hold the handle a little longer than this object lives; the cleared
    // pointer makes it drop the reply.
    std::lock_guard lock(handle_->mutex);
    handle_->handler = nullptr;
}

void AndroidFirebaseRemoteConfig::Initialize() {
    try {
        engine::JavaClass javaClass(FirebaseRemoteConfigJavaClass);
        remoteConfigJava_ = javaClass.CallStatic<engine::JavaObject>("getInstance");
        // The listener is set before "initialize" is called, so the answer to that call cannot
        // come while nobody listens.
        remoteConfigJava_.Call<void>("setEngineProxyListener",
                                     std::make_shared<AndroidFirebaseRemoteConfigNativeProxy>(handle_));
        remoteConfigJava_.Call<void>("initialize", MinimumFetchInterval);
    } catch (const std::exception& e) {
        Log::ErrorFormat("{0} {1} failed: {2}", ClassFullName, "Initialize", e.what());
    }
    // Tells OnFetchSucceeded that a failure to read the entries may come from this initialisation.
    // It is set even when the Java calls above threw.
    recentlyInitialized_ = true;
}

void AndroidFirebaseRemoteConfig::Deinitialize() {
    // Only the state flags and the Java object are reset; the values of the last fetch stay in
    // remoteConfig_, and subscribers stay subscribed.
    isRemoteConfigInitialized_ = false;
    isInitialized_ = false;
    recentlyInitialized_ = false;
    remoteConfigJava_.Dispose();
}

void AndroidFirebaseRemoteConfig::OnInitializeSucceeded() {
    isRemoteConfigInitialized_ = true;
    // Both flags are set before the event is raised, so a subscriber that reacts by fetching
    // already finds the initialised state.
    isInitialized_ = true;
    Log::InfoFormat("{0} {1}.", ClassFullName, "OnFirebaseRemoteConfigInitializedSuccessful");
    initializedSuccessful_.Invoke();
}

void AndroidFirebaseRemoteConfig::FetchRemoteConfig() {
    Log::InfoFormat("{0} {1}.", ClassFullName, "FetchRemoteConfig");
    try {
        // This only starts the fetch. Its outcome comes later through the listener, as
        // "FetchSucceeded" or "FetchFailed".
        remoteConfigJava_.Call<void>("fetch");
    } catch (const std::exception& e) {
        // Without the wrapper no answer would come: the fetch fails now instead.
        Log::ErrorFormat("{0} {1} failed: {2}", ClassFullName, "FetchRemoteConfig", e.what());
        // Raised inside the caller's own call, so whoever wants the outcome must subscribe before
        // calling FetchRemoteConfig.
        ReportFetchFailed();
    }
}

void AndroidFirebaseRemoteConfig::OnFetchSucceeded() {
    Log::InfoFormat("{0} {1}.", ClassFullName, "OnFetchSucceeded");
    Log::InfoFormat("{0} {1}.", ClassFullName, "GetRemoteConfigData");
    try {
        // The listener's report carries no values, so they are read here entry by entry through
        // the Java object.
        engine::JavaObject entries = remoteConfigJava_.Call<engine::JavaObject>("getConfigEntries");
        const std::int32_t size = entries.Call<std::int32_t>("size");
        remoteConfig_.clear();
        for (std::int32_t i = 0; i < size; ++i) {
            engine::JavaObject entry = entries.Call<engine::JavaObject>("get", i);
            // For a repeated key the last entry wins: a=1, b=2, a=3 leaves a=3 and b=2.
            remoteConfig_.insert_or_assign(entry.Get<std::string>("key"), entry.Get<std::string>("value"));
        }
    } catch (const std::exception& e) {
        Log::WarningFormat("Firebase Remote Config was reinitialized while fetching. Error: {0}", e.what());
        // The loop may have stopped halfway; clearing drops the entries read so far, so no partial
        // set is left behind.
        remoteConfig_.clear();
        // The flag excuses one failure per Initialize: the first ends here without an event, the
        // next one goes on to ReportFetchFailed.
        if (recentlyInitialized_) {
            // The fetch of the new initialisation brings the values.
            recentlyInitialized_ = false;
            return;
        }
        ReportFetchFailed();
        return;
    }
    recentlyInitialized_ = false;
    Log::InfoFormat("{0} {1}.", ClassFullName, "OnFirebaseRemoteConfigFetchedSuccessful");
    loadingSucceeded_.Invoke(remoteConfig_);
}

void AndroidFirebaseRemoteConfig::OnFetchFailed() {
    Log::InfoFormat("{0} {1}.", ClassFullName, "OnFetchFailed");
    ReportFetchFailed();
}

void AndroidFirebaseRemoteConfig::ReportFetchFailed() {
    Log::InfoFormat("{0} {1}.", ClassFullName, "OnFirebaseRemoteConfigFetchFailed");
    loadingFailed_.Invoke();
}

AndroidFirebaseRemoteConfigNativeProxy::AndroidFirebaseRemoteConfigNativeProxy(
    std::weak_ptr<AndroidFirebaseRemoteConfig::Handle> handler)
    : engine::JavaProxy(InterfaceName), Handler(std::move(handler)) {
    // The names must match the methods of the Java listener interface. Each handler only passes on
    // a member function pointer, so the work itself is done on the main thread.
    Handle("InitializeSucceeded", [this] { OnMainThread(&AndroidFirebaseRemoteConfig::OnInitializeSucceeded); });
    Handle("FetchSucceeded", [this] { OnMainThread(&AndroidFirebaseRemoteConfig::OnFetchSucceeded); });
    Handle("FetchFailed", [this] { OnMainThread(&AndroidFirebaseRemoteConfig::OnFetchFailed); });
}

void AndroidFirebaseRemoteConfigNativeProxy::OnMainThread(void (AndroidFirebaseRemoteConfig::*callback)()) {
    // The proxy itself may be gone by the time the main thread runs this: only the weak
    // handle travels.
    ThreadUtility::ExecuteOnMainThread([handle = Handler, callback] {
        auto live = handle.lock();
        if (!live) return;
        AndroidFirebaseRemoteConfig* target = nullptr;
        {
            // The lock covers reading the pointer and is released before the callback runs. The
            // destructor takes the same mutex, which is not recursive, so a callback that led to
            // the object's destruction would deadlock if it were still held.
            std::lock_guard lock(live->mutex);
            target = live->handler;
        }
        // The object is only destroyed on the main thread, which is this one.
        if (target) (target->*callback)();
    });
}

// ---- FirebaseRemoteConfigService ---------------------------------------------------------------

FirebaseRemoteConfigService::FirebaseRemoteConfigService() : remoteConfig_(FirebaseRemoteConfigWrapper::Instance()) {}

// ---- FirebaseRemoteConfigHandler ---------------------------------------------------------------

FirebaseRemoteConfigHandler::FirebaseRemoteConfigHandler()
    : firebase_(&FirebaseWrapper::Instance()), firebaseRemoteConfig_(&FirebaseRemoteConfigWrapper::Instance()) {}

// The event lambdas capture this, so none may stay subscribed after the object is gone.
FirebaseRemoteConfigHandler::~FirebaseRemoteConfigHandler() { UnsubscribeAll(); }

void FirebaseRemoteConfigHandler::Initialize(std::function<void()> configDownloadedCallback) {
    coreConfigPatchingCompletedCallback_ = std::move(configDownloadedCallback);
    // The handler may run before Core holds a configuration; it then loads one itself to read its
    // settings.
    std::shared_ptr<Config> config = Core::Config();
    if (!config) config = ConfigTools::LoadConfig();
    auto node = config->GetConfigNode<FirebaseRemoteConfigConfigNode>(FirebaseRemoteConfigConfigNode::ConfigKey);
    auto facade = config->GetConfigNode<ServicesFacadeConfigNode>(ServicesFacadeConfigNode::ConfigKey);
    const bool waitForRemoteConfig = facade->waitForRemoteConfig;
    coreDiffKey_ = node->coreDiffKey;

    // With no key there is nothing to look up. When start-up waits for the remote configuration
    // this throws and the callback is not called; otherwise it warns and calls the callback at
    // once.
    if (coreDiffKey_.empty()) {
        const char* message =
            "Core remote config key is empty in Firebase Remote Config Config Node. Cannot download remote diff.";
        if (waitForRemoteConfig) throw InvalidOperationException(message);
        Log::Warning(message);
        Finish();
        return;
    }

    // Drops what an earlier run left behind. A leftover succeeded_ would make Fetch return early,
    // and the new run would never fetch.
    UnsubscribeAll();
    // The waiting path starts Firebase and the remote configuration itself and fetches when the
    // latter reports success. The other path starts neither and fetches once Core is up.
    if (waitForRemoteConfig) {
        Log::Info("Waiting for config.");
        firebase_->Initialize();
        // Subscribed before Initialize is called, so a report raised during that call is not
        // missed.
        initialized_ = firebaseRemoteConfig_->FirebaseRemoteConfigInitializedSuccessful().Add([this] { Fetch(); });
        firebaseRemoteConfig_->Initialize();
        return;
    }
    if (Core::IsInitialized()) {
        Fetch();
    } else {
        coreStarted_ = Core::InitializationSucceeded().Add([this] { Fetch(); });
    }
}

void FirebaseRemoteConfigHandler::Fetch() {
    // Fetch is reached from either event or directly. Both waits are dropped here, so a later
    // report does not start another fetch.
    if (coreStarted_.IsValid()) Core::InitializationSucceeded().Remove(coreStarted_);
    coreStarted_ = {};
    if (initialized_.IsValid()) firebaseRemoteConfig_->FirebaseRemoteConfigInitializedSuccessful().Remove(initialized_);
    initialized_ = {};
    // A second fetch step (a second initialisation report) must not subscribe twice.
    if (succeeded_.IsValid()) return;
    // Both outcomes are subscribed before the fetch starts, because a failed Java call reports at
    // once: OnFailed then runs, and the callback with it, before FetchRemoteConfig returns.
    succeeded_ = firebaseRemoteConfig_->RemoteConfigLoadingSucceeded().Add(
        [this](const RemoteConfigValues& values) { OnSucceeded(values); });
    failed_ = firebaseRemoteConfig_->RemoteConfigLoadingFailed().Add([this] { OnFailed(); });
    Log::Info("Fetching remote config.");
    firebaseRemoteConfig_->FetchRemoteConfig();
}

void FirebaseRemoteConfigHandler::OnSucceeded(const RemoteConfigValues& values) {
    // The remote configuration object is shared, so others may fetch through it later;
    // unsubscribing first keeps their results from patching the configuration again.
    UnsubscribeAll();
    auto it = values.find(coreDiffKey_);
    // A key with text is applied as a patch, a key with an empty value is skipped without a
    // message, and a missing key gives a warning. The run then ends through Finish in each case.
    if (it != values.end()) {
        if (!it->second.empty()) {
            ApplyDiff(it->second);
            Log::Info("Core Config patched with remote diff from Firebase Remote Config.");
        }
    } else {
        Log::Warning("Cannot apply remote diff from Firebase Remote Config. No Core Config diff with key: " +
                     coreDiffKey_);
    }
    Finish();
}

void FirebaseRemoteConfigHandler::OnFailed() {
    UnsubscribeAll();
    Log::Error("Downloading Firebase Remote Config failed.");
    Finish();
}

void FirebaseRemoteConfigHandler::ApplyDiff(const std::string& diff) {
    if (diff.empty()) return;
    // A refused patch (malformed, or its counter-patch lost) leaves the configuration as it
    // was; the reason is already in the log.
    (void)ConfigTools::ApplyPatch(diff, true);
}

void FirebaseRemoteConfigHandler::Finish() {
    // The member is emptied before the call, so the callback runs once per Initialize. It may
    // itself call Initialize again, and the callback stored by that call is kept.
    if (auto callback = std::exchange(coreConfigPatchingCompletedCallback_, nullptr)) callback();
}

void FirebaseRemoteConfigHandler::UnsubscribeAll() {
    if (coreStarted_.IsValid()) Core::InitializationSucceeded().Remove(coreStarted_);
    coreStarted_ = {};
    if (firebaseRemoteConfig_) {
        if (initialized_.IsValid()) firebaseRemoteConfig_->FirebaseRemoteConfigInitializedSuccessful().Remove(initialized_);
        if (succeeded_.IsValid()) firebaseRemoteConfig_->RemoteConfigLoadingSucceeded().Remove(succeeded_);
        if (failed_.IsValid()) firebaseRemoteConfig_->RemoteConfigLoadingFailed().Remove(failed_);
    }
    // Resetting the subscriptions makes a repeated call harmless and lets Fetch subscribe again,
    // since its guard tests succeeded_.
    initialized_ = succeeded_ = failed_ = {};
}

void FirebaseRemoteConfigHandler::Deinitialize(std::function<void()> callback) {
    // Ends a run under way without calling its download callback; only the callback passed in here
    // is called, and at once.
    UnsubscribeAll();
    if (callback) callback();
}

}  // namespace Mirelo
