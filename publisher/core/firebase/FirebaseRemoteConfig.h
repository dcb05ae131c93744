#pragma once
// Remote configuration: the text values the analytics suite delivers to the device.
//
// Sections:
//   1. IFirebaseRemoteConfig and FirebaseRemoteConfigWrapper: the one implementation object
//   2. AndroidFirebaseRemoteConfig: the implementation over the publisher's Java wrapper
//   3. IFirebaseRemoteConfigService and FirebaseRemoteConfigService: the core service
//   4. FirebaseRemoteConfigConfigNode and FirebaseRemoteConfigHandler: the core's source of
//      remote configuration patches
//
// Threads. The Java wrapper calls back on a thread of its own; each callback is handed to the
// main thread before flags, values or events are touched, because its subscribers patch the
// configuration and main-thread readers look keys up in the values.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/device/JavaBridge.h"
#include "engine/core/Event.h"
#include "publisher/core/config/ConfigNode.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

using RemoteConfigValues = std::map<std::string, std::string>;

// ---- 1. IFirebaseRemoteConfig -------------------------------------------------------------------

class IFirebaseRemoteConfig {
public:
    virtual ~IFirebaseRemoteConfig() = default;
    virtual engine::Event<>& FirebaseRemoteConfigInitializedSuccessful() = 0;
    virtual engine::Event<const RemoteConfigValues&>& RemoteConfigLoadingSucceeded() = 0;
    virtual engine::Event<>& RemoteConfigLoadingFailed() = 0;
    virtual bool IsRemoteConfigInitialized() const = 0;
    // True while the values hold at least one entry.
    virtual bool IsRemoteConfigLoaded() const = 0;
    virtual bool IsInitialized() const = 0;
    // The live values: the same object every time, cleared and refilled by each fetch.
    virtual const RemoteConfigValues& RemoteConfig() const = 0;
    virtual void FetchRemoteConfig() = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
};

class FirebaseRemoteConfigWrapper {
public:
    // Made on first use from the first registered implementation; throws
    // InvalidOperationException when there is none.
    static IFirebaseRemoteConfig& Instance();
};

// ---- 2. AndroidFirebaseRemoteConfig -------------------------------------------------------------

class AndroidFirebaseRemoteConfig final : public IFirebaseRemoteConfig {
public:
    static constexpr const char* FirebaseRemoteConfigJavaClass =
        "com.mirelo.firebase.remoteconfig.FirebaseRemoteConfigWrapper";
    static constexpr std::int64_t MinimumFetchInterval = 3600;

    AndroidFirebaseRemoteConfig();
    ~AndroidFirebaseRemoteConfig() override;

    engine::Event<>& FirebaseRemoteConfigInitializedSuccessful() override { return initializedSuccessful_; }
    engine::Event<const RemoteConfigValues&>& RemoteConfigLoadingSucceeded() override { return loadingSucceeded_; }
    engine::Event<>& RemoteConfigLoadingFailed() override { return loadingFailed_; }
    bool IsRemoteConfigInitialized() const override { return isRemoteConfigInitialized_; }
    bool IsRemoteConfigLoaded() const override { return !remoteConfig_.empty(); }
    bool IsInitialized() const override { return isInitialized_; }
    const RemoteConfigValues& RemoteConfig() const override { return remoteConfig_; }
    void FetchRemoteConfig() override;
    // May run more than once; every run repeats every step.
    void Initialize() override;
    void Deinitialize() override;

    // The Java callbacks, on the main thread.
    void OnInitializeSucceeded();
    void OnFetchSucceeded();
    void OnFetchFailed();

    // What a callback reaches: this object while it lives.
    struct Handle {
        std::mutex mutex;
        AndroidFirebaseRemoteConfig* handler = nullptr;
    };

private:
    void ReportFetchFailed();

    engine::JavaObject remoteConfigJava_;
    engine::Event<> initializedSuccessful_;
    engine::Event<const RemoteConfigValues&> loadingSucceeded_;
    engine::Event<> loadingFailed_;
    bool isRemoteConfigInitialized_ = false;
    bool isInitialized_ = false;
    RemoteConfigValues remoteConfig_;
    bool recentlyInitialized_ = false;
    std::shared_ptr<Handle> handle_;
};

// The Java listener; hands every callback to the main thread.
class AndroidFirebaseRemoteConfigNativeProxy final : public engine::JavaProxy {
public:
    static constexpr const char* InterfaceName = "com.mirelo.firebase.remoteconfig.engineproxy.EngineProxyListener";
    explicit AndroidFirebaseRemoteConfigNativeProxy(std::weak_ptr<AndroidFirebaseRemoteConfig::Handle> handler);

private:
    void OnMainThread(void (AndroidFirebaseRemoteConfig::*callback)());
    std::weak_ptr<AndroidFirebaseRemoteConfig::Handle> Handler;
};

// ---- 3. IFirebaseRemoteConfigService ------------------------------------------------------------

class IFirebaseRemoteConfigService : public virtual ICoreService {
public:
    virtual engine::Event<>& FirebaseRemoteConfigInitializedSuccessful() = 0;
    virtual engine::Event<const RemoteConfigValues&>& RemoteConfigLoadingSucceeded() = 0;
    virtual engine::Event<>& RemoteConfigLoadingFailed() = 0;
    virtual bool IsRemoteConfigInitialized() const = 0;
    virtual bool IsRemoteConfigLoaded() const = 0;
    virtual const RemoteConfigValues& RemoteConfig() const = 0;
    // Asks for fresh values; the answer comes through the events.
    virtual void FetchRemoteConfig() = 0;
};

class FirebaseRemoteConfigService final : public CoreService, public IFirebaseRemoteConfigService {
public:
    FirebaseRemoteConfigService();

    engine::Event<>& FirebaseRemoteConfigInitializedSuccessful() override {
        return remoteConfig_.FirebaseRemoteConfigInitializedSuccessful();
    }
    engine::Event<const RemoteConfigValues&>& RemoteConfigLoadingSucceeded() override {
        return remoteConfig_.RemoteConfigLoadingSucceeded();
    }
    engine::Event<>& RemoteConfigLoadingFailed() override { return remoteConfig_.RemoteConfigLoadingFailed(); }
    bool IsRemoteConfigInitialized() const override { return remoteConfig_.IsRemoteConfigInitialized(); }
    bool IsRemoteConfigLoaded() const override { return remoteConfig_.IsRemoteConfigLoaded(); }
    const RemoteConfigValues& RemoteConfig() const override { return remoteConfig_.RemoteConfig(); }
    void FetchRemoteConfig() override { remoteConfig_.FetchRemoteConfig(); }

protected:
    void OnInitialize() override { remoteConfig_.Initialize(); }
    void OnDeinitialize() override { remoteConfig_.Deinitialize(); }

private:
    IFirebaseRemoteConfig& remoteConfig_;
};

// ---- 4. Remote patches --------------------------------------------------------------------------

enum class RemoteConfigEditorMode : std::int32_t {
    Disabled = 0,
    UseAndroidConfiguration = 1,
    UseWebglConfiguration = 2,
    UseIosConfiguration = 3
};

class FirebaseRemoteConfigConfigNode : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "core_firebaseRemoteConfig";

    // Read by nothing on the device.
    RemoteConfigEditorMode remoteConfigEditorMode = RemoteConfigEditorMode::Disabled;
    std::string appId;
    std::string apiKey;
    std::string projectId;
    // The remote key whose value is the configuration patch.
    std::string coreDiffKey = "CORE_CONFIG_DIFF";

    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("remoteConfigEditorMode", remoteConfigEditorMode);
        v("appId", appId);
        v("apiKey", apiKey);
        v("projectId", projectId);
        v("coreDiffKey", coreDiffKey);
    }
};

class IFirebase;

// Fetches the remote values once and applies the text under the configured key as a
// permanent configuration patch; then calls the core back, exactly once.
class FirebaseRemoteConfigHandler final : public IRemoteConfigHandler {
public:
    FirebaseRemoteConfigHandler();
    ~FirebaseRemoteConfigHandler() override;

    bool IsAwaitable() const override { return true; }
    void Initialize(std::function<void()> configDownloadedCallback) override;
    void Deinitialize(std::function<void()> callback) override;
    // Applies a diff as a permanent patch when it is not empty.
    static void ApplyDiff(const std::string& diff);

private:
    void Fetch();
    void OnSucceeded(const RemoteConfigValues& values);
    void OnFailed();
    void UnsubscribeAll();
    void Finish();

    std::string coreDiffKey_;
    std::function<void()> coreConfigPatchingCompletedCallback_;
    IFirebase* firebase_ = nullptr;
    IFirebaseRemoteConfig* firebaseRemoteConfig_ = nullptr;
    engine::Subscription coreStarted_;
    engine::Subscription initialized_;
    engine::Subscription succeeded_;
    engine::Subscription failed_;
};

}  // namespace Mirelo
