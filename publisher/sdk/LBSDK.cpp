/*
 * Runs a persistent scene object that starts attribution and ads and gives the game static calls
 * to use them. StartLBSDK reads the property list, creates the ad mechanisms and then follows the
 * core's initialization. From there CheckAndInitProviders creates the attribution provider and the
 * banner mechanism, and the ads start passes through optional waits for remote config, a deep link
 * and conversion data before InitAds creates the ads provider. The static calls go through the
 * shared instance and do nothing, or return an empty answer, when the part they need is absent.
 */
#include "publisher/sdk/LBSDK.h"

#include <pugixml.hpp>

#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "publisher/core/advertising/IAdvertisingIdService.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/firebase/FirebaseCrashlyticsService.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/social/IFacebookService.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/sdk/AdMechanisms.h"
#include "publisher/sdk/AdType.h"
#include "publisher/sdk/AnalyticsTracker.h"
#include "publisher/sdk/CrossPromoAds.h"
#include "publisher/sdk/DeviceSdks.h"
#include "publisher/sdk/IAdsProvider.h"
#include "publisher/sdk/IronSourceProvider.h"
#include "publisher/sdk/DeviceRegionMechanism.h"
#include "publisher/sdk/FPSCounter.h"
#include "publisher/sdk/LBCoreModules.h"
#include "publisher/sdk/TesterGUI.h"
#include "publisher/sdk/WhitelistMechanism.h"

ENGINE_REGISTER(Vandrel::Lumbra::LBSDK, engine::Component);

namespace Vandrel::Lumbra {

using Mirelo::FilteredLogger::Log;

namespace {

// The services are looked up on each call instead of being kept, because they come and go with the
// core. The result may be null, so callers test it before use.
Mirelo::IConsentService* ConsentService() { return Mirelo::Core::GetService<Mirelo::IConsentService>(); }
Mirelo::IFirebaseRemoteConfigService* RemoteConfig() {
    return Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>();
}
Mirelo::IAdvertisingIdService* AdvertisingId() { return Mirelo::Core::GetService<Mirelo::IAdvertisingIdService>(); }

}  // namespace

// ---- Property list ------------------------------------------------------------------------------

std::optional<std::map<std::string, std::string>> LBSDK::ParsePropertyList(const std::string& xml) {
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size())) return std::nullopt;
    pugi::xml_node plist = document.child("plist");
    pugi::xml_node dict = plist ? plist.child("dict") : document.child("dict");
    if (!dict) return std::nullopt;
    std::map<std::string, std::string> values;
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        // The value is the element right after its key. A last key with nothing behind it ends the
        // loop, and the pairs read so far are kept.
        pugi::xml_node value = key.next_sibling();
        if (!value) break;
        const std::string kind = value.name();
        std::string text;
        if (kind == "true") {
            text = "True";
        } else if (kind == "false") {
            text = "False";
        } else if (kind == "string" || kind == "integer" || kind == "real" || kind == "date" || kind == "data") {
            text = value.text().get();
        } else {
            // Arrays and nested dictionaries have no text form the SDK reads.
            continue;
        }
        // Assignment through the index operator means that a repeated key keeps its last value. A
        // <true/> element is stored as the text "True", and an empty string element as "".
        values[key.text().get()] = text;
    }
    return values;
}

std::optional<float> LBSDK::ParseSeconds(const std::string& text) {
    // The invariant culture makes "2.5" read as two and a half whatever the device language, also
    // where a comma is the decimal separator.
    auto parsed = engine::ParseFloat(text, engine::Culture::Invariant());
    if (!parsed) return std::nullopt;
    return parsed.value();
}

// Leaves configuration empty both when the resource is missing and when it cannot be parsed.
// GetLocalParameter then returns "" for any key and the deep-link wait falls back to its default,
// so start-up goes on without the list.
void LBSDK::LoadConfiguration() {
    auto text = engine::Resources::LoadText(ConfigurationResource);
    if (!text) {
        Log::Warning(std::string("LBSDK :: no property list ") + ConfigurationResource + ": " + text.error());
        configuration.reset();
        return;
    }
    configuration = ParsePropertyList(text.value());
    if (!configuration) Log::Error(std::string("LBSDK :: ") + ConfigurationResource + " is not a property list with a dictionary");
}

// ---- Start-up -----------------------------------------------------------------------------------

template <class T>
T* LBSDK::CreateChild(const std::string& name) {
    engine::SceneObject* child = engine::SceneObject::Create(name, transform());
    return child->AddComponent<T>();
}

// Creates the SDK object unless one exists, the application is not playing, or the earlier one was
// destroyed in this run. The order matters: the instance reference, then the configuration, then
// the mechanisms, and last the core events that start the providers.
void LBSDK::StartLBSDK() {
    if (wasDestroyed_ || !engine::Application::isPlaying() || instance_) return;
    engine::SceneObject* object = engine::SceneObject::Create("LBSDK");
    LBSDK* sdk = object->AddComponent<LBSDK>();
    // Set before any child is created, so that a call to Instance() or GetLocalParameter made
    // while the children start finds this object. With the reference still empty, Instance() would
    // start a second SDK.
    instance_ = engine::Ref<LBSDK>(sdk);
    engine::DontDestroyOnLoad(object);

    sdk->LoadConfiguration();

    engine::SceneObject* interstitial = engine::SceneObject::Create("InterstitialMechanism", object->transform());
    sdk->interstitialMechanism = AdMechanismFactory::Interstitial()(*interstitial);
    // The mechanism is held through a plain interface pointer, which cannot tell whether its
    // object still exists. The engine reference to the same object is kept beside it, and later
    // calls test both before they use the pointer.
    sdk->interstitialObject_ = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(sdk->interstitialMechanism));
    if (sdk->interstitialMechanism) sdk->interstitialMechanism->Initialize();
    engine::SceneObject* rewarded = engine::SceneObject::Create("RewardedMechanism", object->transform());
    sdk->rewardedMechanism = AdMechanismFactory::Rewarded()(*rewarded);
    sdk->rewardedObject_ = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(sdk->rewardedMechanism));
    if (sdk->rewardedMechanism) sdk->rewardedMechanism->Initialize();

    auto& store = engine::PreferenceStore::Current();
    // The stored value defaults to 1, so the first run reads 1, sets isFirstSession and writes 0.
    // The next run reads 0 and leaves the flag false. ShouldWaitBeforeIS uses the flag to wait for
    // a deep link in the first session.
    if (store.GetInt(FirstSessionKey, 1) == 1) {
        sdk->isFirstSession = true;
        store.SetInt(FirstSessionKey, 0);
    }
    if (store.GetInt(NoAdsKey, 0) == 1) sdk->noAds = true;

    sdk->whitelistMechanism = engine::Ref<WhitelistMechanism>(sdk->CreateChild<WhitelistMechanism>("WhitelistMechanism"));
    sdk->whitelistMechanism->Initialize();
    sdk->deviceRegionMechanism =
        engine::Ref<DeviceRegionMechanism>(sdk->CreateChild<DeviceRegionMechanism>("DeviceRegionMechanism"));
    sdk->analyticsTracker = engine::Ref<AnalyticsTracker>(sdk->CreateChild<AnalyticsTracker>("AnalyticsTracker"));

    engine::Ref<LBSDK> self(sdk);
    // The core may have finished before this object existed, so the handler is called directly in
    // that case. The subscription is made either way, because the core can be shut down and
    // initialized again. OnCoreInitialization therefore has to tolerate repeated calls.
    if (Mirelo::Core::IsInitialized()) sdk->OnCoreInitialization();
    sdk->coreInitialized_ = Mirelo::Core::InitializationSucceeded().Add(sdk, [sdk] { sdk->OnCoreInitialization(); });
    sdk->coreWillDeinitialize_ = Mirelo::Core::WillDeinitialize().Add(sdk, [sdk] { sdk->OnCoreDeinitialization(); });
}

// Starts the SDK on first use. The result is null once the object was destroyed, and also when
// StartLBSDK refuses because the application is not playing, so callers must check it.
LBSDK* LBSDK::Instance() {
    if (wasDestroyed_) return nullptr;
    if (!instance_) StartLBSDK();
    return instance_.Get();
}

bool LBSDK::mechanismsValid() const { return instance_.Get() == this; }

// Connects to the core's services and starts the providers. It can run more than once, so the
// consent, remote config and Facebook subscriptions are each guarded by a flag or by the validity
// of their handle. A missing service skips its own step and does not stop the others.
void LBSDK::OnCoreInitialization() {
    Log::Info("LBSDK :: OnCoreInitialization");
    if (auto* consent = ConsentService(); consent && !consentSubscribed_) {
        consentSubscribed_ = true;
        // The handler may be queued for the main thread and run after this object is gone. It
        // holds a weak reference to the life flag and tests it just before it touches the object.
        // OnDestroyed clears the flag, so late work ends without effect.
        std::weak_ptr<bool> alive = alive_;
        consentChanged_ = consent->ConsentChanged().Add([this, alive](Mirelo::ConsentType type) {
            // The consent service may answer on another thread; the provider check runs on the
            // main thread only.
            auto run = [this, alive, type] {
                auto flag = alive.lock();
                if (flag && *flag) OnConsentChanged(type);
            };
            if (Mirelo::ThreadUtility::IsMainThread()) {
                run();
            } else {
                Mirelo::ThreadUtility::ExecuteOnMainThread(run);
            }
        });
    }
    if (auto* remote = RemoteConfig()) {
        // When remote config is ready already, its event may not come again, so the handler is
        // called at once. Otherwise it is subscribed a single time and removes itself when it
        // runs.
        if (remote->IsRemoteConfigInitialized()) {
            Log::Info("LBSDK :: OnCoreInitialization :: IsRemoteConfigInitialized");
            OnFirebaseRemoteConfigInitializedSuccessfulEvent();
        } else if (!remoteConfigInitialized_.IsValid()) {
            remoteConfigInitialized_ =
                remote->FirebaseRemoteConfigInitializedSuccessful().Add(this, [this] { OnFirebaseRemoteConfigInitializedSuccessfulEvent(); });
        }
    }
    // The keys are written before the providers are started, so a crash report from provider
    // start-up already carries the versions.
    if (auto* crash = Mirelo::Core::GetService<Mirelo::IFirebaseCrashlyticsService>()) {
        crash->SetCustomKey("LBSDK Version", std::string(LBSDKVersion::Version));
        for (const auto& [name, value] : LBCoreModules::Modules()) crash->SetCustomKey(name, value);
    }
    CheckAndInitProviders();
    InitTesterGUI();
    if (auto* facebook = Mirelo::Core::GetService<Mirelo::IFacebookService>()) {
        if (facebook->IsSdkInitialized()) {
            OnFbInitComplete();
        } else if (!fbInitialized_.IsValid()) {
            fbInitialized_ = facebook->SdkInitialized().Add(this, [this] { OnFbInitComplete(); });
        }
    }
}

void LBSDK::OnFbInitComplete() {
    // The subscription is dropped before the event is raised, so another report from the service
    // does not raise FbInitComplete again through it.
    RemoveFbInitialized();
    FbInitComplete.Invoke();
}

// Also called from OnDestroyed. The handle is cleared even if the service is gone, so a second
// call returns at the first test.
void LBSDK::RemoveFbInitialized() {
    if (!fbInitialized_.IsValid()) return;
    if (auto* facebook = Mirelo::Core::GetService<Mirelo::IFacebookService>()) facebook->SdkInitialized().Remove(fbInitialized_);
    fbInitialized_ = {};
}

void LBSDK::OnCoreDeinitialization() {
    if (auto* consent = ConsentService(); consent && consentSubscribed_) consent->ConsentChanged().Remove(consentChanged_);
    // Clearing the flag lets the next OnCoreInitialization subscribe again, to the consent service
    // that exists then.
    consentSubscribed_ = false;
}

void LBSDK::OnFirebaseRemoteConfigInitializedSuccessfulEvent() {
    auto* remote = RemoteConfig();
    if (!remote) return;
    // On the direct path from OnCoreInitialization no handle was stored. After an event the handle
    // is valid and is removed here, so one initialization leads to one fetch request.
    remote->FirebaseRemoteConfigInitializedSuccessful().Remove(remoteConfigInitialized_);
    remoteConfigInitialized_ = {};
    Log::Info("LBSDK :: OnFirebaseRemoteConfigInitializedSuccessfulEvent");
    Log::Info("LBSDK :: FetchRemoteConfig");
    remote->FetchRemoteConfig();
}

// The consent type is only logged. Whatever changed, the reaction is another provider check, which
// creates just what does not exist yet.
void LBSDK::OnConsentChanged(Mirelo::ConsentType type) {
    Log::InfoFormat("LBSDK :: OnConsentChanged type=>{0}", static_cast<int>(type));
    CheckAndInitProviders();
}

// Called at core initialization and after each consent change, so each step first tests whether
// its work was done. Attribution comes before ads because the ads start needs the attribution
// provider and reads conversion data from it.
void LBSDK::CheckAndInitProviders() {
    if (!appsFlyer) {
        Log::Info("LBSDK :: CheckAndInitProviders :: InitAppsFlyer");
        InitAppsFlyer();
    }
    if (!bannerObject_) InitBannerMechanism();
    if (!adsInitialized && appsFlyer) {
        auto* remote = RemoteConfig();
        // With this parameter set, ads wait until remote config has loaded or failed to load. The
        // parameter is read from the local list, since remote values are not available yet.
        // Without a remote config service there is nothing to wait for and the start goes on at
        // once.
        if (remote && GetLocalParameter("initialize_after_remote_config") == "TRUE" && !remote->IsRemoteConfigLoaded()) {
            // Both subscriptions are made and removed together, so testing one handle is enough to
            // keep repeated checks from adding a second pair.
            if (!waitFetchSucceeded_.IsValid()) {
                waitFetchSucceeded_ = remote->RemoteConfigLoadingSucceeded().Add(
                    this, [this](const Mirelo::RemoteConfigValues& values) { WaitForFetchSuccessfulConfig(values); });
                waitFetchFailed_ = remote->RemoteConfigLoadingFailed().Add(this, [this] { WaitForFetchFailConfig(); });
            }
        } else {
            StartWaitBeforeInitAdsProvider();
        }
    }
    if (analyticsTracker) analyticsTracker->TrackNoTablet();
}

void LBSDK::WaitForFetchSuccessfulConfig(const Mirelo::RemoteConfigValues& /*values*/) {
    UnsubscribeRemoteConfigWait();
    StartWaitBeforeInitAdsProvider();
}

// A failed load continues exactly like a successful one, so a device without a connection still
// reaches the ads start, with local parameters only.
void LBSDK::WaitForFetchFailConfig() {
    UnsubscribeRemoteConfigWait();
    StartWaitBeforeInitAdsProvider();
}

// Removes both handlers whichever of them fired, so that a later fetch cannot enter the ads start
// again.
void LBSDK::UnsubscribeRemoteConfigWait() {
    if (auto* remote = RemoteConfig()) {
        remote->RemoteConfigLoadingSucceeded().Remove(waitFetchSucceeded_);
        remote->RemoteConfigLoadingFailed().Remove(waitFetchFailed_);
    }
    waitFetchSucceeded_ = {};
    waitFetchFailed_ = {};
}

void LBSDK::StartWaitBeforeInitAdsProvider() {
    // The flag is set before the routine's first frame, so a second provider check in the
    // same frame starts no second wait.
    if (adsInitialized) return;
    // This flag means that the wait has begun, not that a provider exists; initializationComplete
    // marks the latter. It is not cleared afterwards, so a consent change during a wait of several
    // seconds does not start a second routine.
    adsInitialized = true;
    StartRoutine(WaitBeforeInitAdsProvider());
}

void LBSDK::InitAppsFlyer() {
    AppsFlyerProvider* provider = CreateChild<AppsFlyerProvider>("AppsFlyerProvider");
    appsFlyer = engine::Ref<AppsFlyerProvider>(provider);
    // Subscribed before Initialize, so a report raised during initialization is not missed.
    provider->ReceivedConversionData.Add(this, [this] {
        // A failure report ends the wait for conversion data but carries none to pass on.
        if (appsFlyer && appsFlyer->ReceivedConversionDataMap()) ReceivedConversionData.Invoke(appsFlyer->ConversionData());
    });
    provider->Initialize();
    // Covers an id that SetCustomUserId stored before the provider was created. An id set later is
    // passed on by SetCustomUserId itself.
    if (!customUserId.empty()) {
        if (IAttributionBackend* backend = AppsFlyerProvider::Attribution()) backend->SetCustomUserId(customUserId);
    }
}

void LBSDK::InitBannerMechanism() {
    engine::SceneObject* child = engine::SceneObject::Create("BannerMechanism", transform());
    bannerMechanism = AdMechanismFactory::Banner()(*child);
    bannerObject_ = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(bannerMechanism));
    if (bannerMechanism) bannerMechanism->BannerShown.Add(this, [] { BannerDisplayEvent.Invoke(); });
}

// Always fills in seconds, and returns true only in the first session with the parameter set. With
// "deeplink_wait_time" at "7.5" a first session gives true and 7.5, while a later session gives
// false and the default.
bool LBSDK::ShouldWaitBeforeIS(float& seconds) const {
    seconds = DefaultDeeplinkWaitSeconds;
    if (!isFirstSession || GetLocalParameter("wait_for_deeplink") != "TRUE") return false;
    seconds = ConfiguredDeeplinkWait();
    return true;
}

// Makes the waits that precede InitAds. With a configured wait of 5 s, a first session waits 5 s
// for the deep link and then up to 5 s more for conversion data, so ads start after about 10 s at
// the latest. Later sessions skip the first wait. If "wait_for_deeplink" is not "TRUE", ads start
// at the end of the current frame.
engine::Routine LBSDK::WaitBeforeInitAdsProvider() {
    // Moves the rest out of the call that started the routine, so InitAds does not run in the
    // middle of the provider check.
    co_await engine::EndOfFrame{};
    float seconds = DefaultDeeplinkWaitSeconds;
    const bool waitedForDeeplink = ShouldWaitBeforeIS(seconds);
    if (waitedForDeeplink) co_await engine::RealSeconds{seconds};
    // Conversion data that arrived during the first wait is seen here, and the second wait is
    // skipped.
    if (GetLocalParameter("wait_for_deeplink") == "TRUE" && appsFlyer && !appsFlyer->HasConversionData()) {
        if (!appsFlyer->hasAttributionService()) {
            // No attribution service will ever answer: the wait ends with the deep-link wait
            // (the one just made in a first session, else one of the configured length).
            Log::Warning("LBSDK :: no attribution service; ads start without conversion data");
            if (!waitedForDeeplink) co_await engine::RealSeconds{ConfiguredDeeplinkWait()};
            InitAds();
            co_return;
        }
        waitingForConversionData_ = true;
        // The event is also raised for a failure report, so either answer from attribution ends
        // the wait early.
        conversionForInitAds_ = appsFlyer->ReceivedConversionData.Add(this, [this] { InitAds(); });
        // An attribution SDK that never answers would keep mediated ads off for the whole
        // run: its answer is awaited for one deep-link wait at most.
        const float longest = ConfiguredDeeplinkWait();
        co_await engine::RealSeconds{longest};
        // InitAds clears the flag. If the event came during the sleep, for example after 2 of 5 s,
        // the flag is false here and the timeout does nothing.
        if (waitingForConversionData_) {
            Log::WarningFormat("LBSDK :: no conversion data after {0} s; ads start without it",
                               engine::ToString(longest, engine::Culture::Invariant()));
            InitAds();
        }
        co_return;
    }
    InitAds();
}

// Looks for "deeplink_wait_time" first and for the other spelling only when that key is absent, so
// lists with either one work. A value that is not a number gives the default, without trying the
// second key.
float LBSDK::ConfiguredDeeplinkWait() const {
    if (!configuration) return DefaultDeeplinkWaitSeconds;
    auto it = configuration->find("deeplink_wait_time");
    if (it == configuration->end()) it = configuration->find("deepling_wait_time");
    if (it == configuration->end()) return DefaultDeeplinkWaitSeconds;
    return ParseSeconds(it->second).value_or(DefaultDeeplinkWaitSeconds);
}

// Reached from the routine directly, from its timeout or from the conversion event. It ends the
// wait first, so that no other path fires later, and then creates and connects the provider at
// most once per run.
void LBSDK::InitAds() {
    if (appsFlyer && conversionForInitAds_.IsValid()) appsFlyer->ReceivedConversionData.Remove(conversionForInitAds_);
    conversionForInitAds_ = {};
    waitingForConversionData_ = false;
    auto* consent = ConsentService();
    if (!consent) {
        Log::Warning("LBSDK :: InitAds :: no consent service; mediated ads stay off for this run");
        return;
    }
    if (initializationComplete) return;
    // Set before the start event is raised, so a handler that leads back here returns at the guard
    // above. At the time of the event adsProvider is not created yet.
    initializationComplete = true;
    InitializationStartEvent.Invoke();
    const bool manual = GetLocalParameter("manual_interstitial_caching") == "TRUE";
    CreateProviderObject();
    // Must come before Initialize: in IronSourceProvider this call only stores the value, and
    // consent is applied at start. An unknown status counts as not granted.
    adsProvider->SetConsent(consent->GetConsentStatus(ConsentTemplateId) == Mirelo::ConsentStatus::Granted);
    // Events and mechanisms are connected before the provider is initialized, so the first cached
    // or failed ad already finds its listeners.
    SetAdEvents();
    if (bannerMechanism && bannerObject_) bannerMechanism->SetAdsProvider(adsProvider);
    if (interstitialMechanism && interstitialObject_) interstitialMechanism->SetAdsProvider(adsProvider);
    if (rewardedMechanism && rewardedObject_) rewardedMechanism->SetAdsProvider(adsProvider);
    adsProvider->Initialize(!manual);
}

void LBSDK::CreateProviderObject() {
    IronSourceProvider* provider = CreateChild<IronSourceProvider>("IronSourceProvider");
    adsProvider = provider;
    // As with the mechanisms, the reference shows whether the object behind the adsProvider
    // pointer still exists.
    adsProviderObject_ = engine::Ref<engine::Component>(provider);
}

// Passes the mechanisms' events on to the static events the game listens to, and reports some of
// them to analytics on the way. It adds handlers without checking for earlier ones, so it relies
// on the guard in InitAds to run once for each provider.
void LBSDK::SetAdEvents() {
    if (interstitialMechanism && interstitialObject_) {
        interstitialMechanism->InterstitialCloseEvent.Add(this, [] { InterstitialCloseEvent.Invoke(); });
        // The placement goes to analytics only; the public event has no argument. The tracker is
        // tested at the time of the event because it may be gone by then.
        interstitialMechanism->InterstitialDisplayEvent.Add(this, [this](const std::string& placement) {
            if (analyticsTracker) analyticsTracker->TrackDisplay(AdType::interstitial, placement);
            InterstitialDisplayEvent.Invoke();
        });
        interstitialMechanism->InterstitialClickEvent.Add(this, [] { InterstitialClickEvent.Invoke(); });
        interstitialMechanism->InterstitialFailEvent.Add(this, [] { InterstitialFailEvent.Invoke(); });
    }
    if (rewardedMechanism && rewardedObject_) {
        rewardedMechanism->VideoCachedSuccessfulEvent.Add(this, [this] {
            if (analyticsTracker) analyticsTracker->TrackFill(AdType::rewarded);
        });
        rewardedMechanism->VideoCanceledEvent.Add(this, [this] {
            VideoCancelEvent.Invoke();
            if (analyticsTracker) analyticsTracker->TrackFill(AdType::rewarded);
        });
        rewardedMechanism->VideoClickEvent.Add(this, [] { VideoClickEvent.Invoke(); });
        rewardedMechanism->VideoSuccessEvent.Add(this, [] { VideoSuccessEvent.Invoke(); });
        rewardedMechanism->VideoFailEvent.Add(this, [this](const std::string& placement) {
            if (analyticsTracker) analyticsTracker->TrackAdFail(AdType::rewarded, placement);
            VideoFailEvent.Invoke();
        });
        rewardedMechanism->VideoDisplayEvent.Add(this, [this](const std::string& placement) {
            if (analyticsTracker) analyticsTracker->TrackDisplay(AdType::rewarded, placement);
            VideoDisplayEvent.Invoke();
        });
    }
    if (adsProvider) adsProvider->BannerShowEvent().Add(this, [] { BannerDisplayEvent.Invoke(); });
}

// Waits for the next remote config result and then decides whether to show the tester window. The
// first answer, good or bad, removes both handlers, and a failed load creates no window.
void LBSDK::InitTesterGUI() {
    auto* remote = RemoteConfig();
    if (!remote || testerFetchSucceeded_.IsValid()) return;
    auto unsubscribe = [this] {
        if (auto* service = RemoteConfig()) {
            service->RemoteConfigLoadingSucceeded().Remove(testerFetchSucceeded_);
            service->RemoteConfigLoadingFailed().Remove(testerFetchFailed_);
        }
    };
    testerFetchFailed_ = remote->RemoteConfigLoadingFailed().Add(this, unsubscribe);
    testerFetchSucceeded_ = remote->RemoteConfigLoadingSucceeded().Add(this, [this, unsubscribe](const Mirelo::RemoteConfigValues&) {
        unsubscribe();
        // Read after loading has succeeded, so a remote value takes precedence over the local one.
        if (GetParameter("TESTER_GUI_ON") == "TRUE") CreateChild<TesterGUI>("TesterGUI");
    });
}

// Raises the event only on the change from paused to running. The calls true, true, false raise it
// once, and a first call with false raises nothing.
void LBSDK::OnAppPause(bool paused) {
    if (isPaused && !paused) BackFromBackgroundEvent.Invoke();
    isPaused = paused;
}

void LBSDK::OnDestroyed() {
    *alive_ = false;
    RemoveFbInitialized();
    if (auto* consent = ConsentService(); consent && consentSubscribed_) consent->ConsentChanged().Remove(consentChanged_);
    consentSubscribed_ = false;
    // Blocks Instance() from creating a new SDK while the application shuts down. The reference
    // may already read as empty at this point, which counts as this object too. Destroying a stray
    // second component while the real instance lives leaves the flag alone.
    if (instance_.Get() == this || !instance_) wasDestroyed_ = true;
}

// The object has to be destroyed first and at once, because its OnDestroyed sets wasDestroyed_.
// Clearing the flag earlier would leave it set, and the new run could not start the SDK.
void LBSDK::ResetForNewRun() {
    if (LBSDK* sdk = instance_.Get()) engine::DestroyImmediate(sdk->sceneObject());
    instance_ = engine::Ref<LBSDK>();
    wasDestroyed_ = false;
    initializationComplete = false;
}

// ---- Static operations --------------------------------------------------------------------------

void LBSDK::CheckIfConsentDefined() {
    auto* consent = ConsentService();
    auto* advertisingId = AdvertisingId();
    const bool defined = (!consent || consent->GetConsentStatus(ConsentTemplateId) != Mirelo::ConsentStatus::Unknown) &&
                         (!advertisingId || advertisingId->GetCachedConsentStatus() != Mirelo::ConsentStatus::Unknown);
    // Undefined while the consent dialog waits for its answer is expected: the consent service
    // says so once instead of a warning per call.
    if (!defined && !(consent && consent->NoteWaitingForAnswer()))
        Log::Warning("Consent is undefined! Configure the Consent Config Node.");
}

void LBSDK::ShowInterstitial(const std::string& placement) {
    CheckIfConsentDefined();
    LBSDK* sdk = Instance();
    if (!sdk || sdk->noAds || !sdk->interstitialMechanism || !sdk->interstitialObject_) return;
    // The banner mechanism is told before the ad opens, and only if an ad is ready. Otherwise the
    // banner would react to a fullscreen ad that never appears. ShowInterstitial is called in both
    // cases, so the mechanism can handle the missing ad itself.
    if (sdk->interstitialMechanism->IsInterstitialReady(placement) && sdk->bannerMechanism && sdk->bannerObject_) {
        sdk->bannerMechanism->FullscreenAdShowed();
    }
    sdk->interstitialMechanism->ShowInterstitial(placement);
}

// Unlike interstitials and banners, rewarded videos are not stopped by noAds, so a player who
// turned ads off can still earn rewards.
void LBSDK::ShowRewarded(const std::string& placement) {
    CheckIfConsentDefined();
    LBSDK* sdk = Instance();
    if (!sdk || !sdk->rewardedMechanism || !sdk->rewardedObject_) return;
    if (sdk->rewardedMechanism->IsRewardedReady(placement, true) && sdk->bannerMechanism && sdk->bannerObject_) {
        sdk->bannerMechanism->FullscreenAdShowed();
    }
    sdk->rewardedMechanism->ShowRewarded(placement);
}

void LBSDK::ShowBanner() {
    CheckIfConsentDefined();
    LBSDK* sdk = Instance();
    if (!sdk || sdk->noAds || !sdk->bannerMechanism || !sdk->bannerObject_) return;
    sdk->bannerMechanism->ShowBanner();
}

void LBSDK::HideBanner() {
    LBSDK* sdk = Instance();
    if (!sdk || sdk->noAds || !sdk->bannerMechanism || !sdk->bannerObject_) return;
    sdk->bannerMechanism->HideBanner(true);
}

bool LBSDK::IsBannerVisible() {
    // Reads the reference directly and not through Instance(), so that a mere query does not start
    // the SDK. The two origin queries below do the same and return an empty tally when there is
    // nothing to read.
    LBSDK* sdk = wasDestroyed_ ? nullptr : instance_.Get();
    return sdk && sdk->bannerMechanism && sdk->bannerObject_ && sdk->bannerMechanism->IsBannerVisible();
}

AdOriginTally LBSDK::InterstitialOrigins() {
    LBSDK* sdk = wasDestroyed_ ? nullptr : instance_.Get();
    if (!sdk || !sdk->interstitialMechanism || !sdk->interstitialObject_) return {};
    return sdk->interstitialMechanism->shownOrigins;
}

AdOriginTally LBSDK::RewardedOrigins() {
    LBSDK* sdk = wasDestroyed_ ? nullptr : instance_.Get();
    if (!sdk || !sdk->rewardedMechanism || !sdk->rewardedObject_) return {};
    return sdk->rewardedMechanism->shownOrigins;
}

bool LBSDK::IsInterstitialReady(const std::string& placement) {
    CheckIfConsentDefined();
    LBSDK* sdk = Instance();
    if (!sdk || !sdk->interstitialMechanism || !sdk->interstitialObject_) return false;
    return sdk->interstitialMechanism->IsInterstitialReady(placement);
}

bool LBSDK::IsRewardedReady(const std::string& placement, bool withCP) {
    CheckIfConsentDefined();
    LBSDK* sdk = Instance();
    if (!sdk || !sdk->rewardedMechanism || !sdk->rewardedObject_) return false;
    return sdk->rewardedMechanism->IsRewardedReady(placement, withCP);
}

bool LBSDK::IsRewardedShowed() {
    LBSDK* sdk = Instance();
    if (!sdk || !sdk->rewardedMechanism || !sdk->rewardedObject_) return false;
    return sdk->rewardedMechanism->IsRewardedShowed();
}

void LBSDK::TrackNoRewardedVideo(const std::string& placement) {
    LBSDK* sdk = Instance();
    if (!sdk || !sdk->analyticsTracker) return;
    // The routine is started on the tracker component, not on this one, since the work belongs to
    // the tracker.
    sdk->analyticsTracker->StartRoutine(sdk->analyticsTracker->TrackAdFailCoroutine(AdType::rewarded, placement));
}

void LBSDK::StartCachingInterstitial() {
    LBSDK* sdk = Instance();
    // The provider exists only after InitAds, so a call made during the start-up waits has no
    // effect and is not remembered.
    if (!sdk || sdk->noAds || !sdk->adsProvider || !sdk->adsProviderObject_) return;
    sdk->adsProvider->StartCachingInterstitial();
}

void LBSDK::DisableAds(bool permanent) {
    LBSDK* sdk = Instance();
    if (!sdk) return;
    sdk->noAds = true;
    // StartLBSDK reads this key, so ads stay off in later runs too. Without permanent the choice
    // ends with this instance.
    if (permanent) engine::PreferenceStore::Current().SetInt(NoAdsKey, 1);
}

void LBSDK::ShowMoreGames() {
    LBSDK* sdk = Instance();
    if (!sdk) return;
    sdk->currentlyDisplayedMoreGames = CrossPromoAds::GetAd(Mirelo::CrossPromo::AdUnit::MoreGames);
    // This local copy keeps the ad alive through Show even if a handler replaces or clears the
    // member meanwhile.
    std::shared_ptr<Mirelo::CrossPromo::IAd> ad = sdk->currentlyDisplayedMoreGames;
    if (!ad) return;
    // The ad can outlive the SDK object, so its handlers hold a reference they can test and not a
    // plain pointer.
    engine::Ref<LBSDK> self(sdk);
    ad->AddShown([self] {
        if (self && self->bannerMechanism && self->bannerObject_) self->bannerMechanism->MoreGamesShowed();
    });
    ad->AddHidden([self] {
        if (self && self->bannerMechanism && self->bannerObject_) self->bannerMechanism->AfterMoreGames();
    });
    // A destroyed ad or a failing native view throws; the game never sees it, and the ad is
    // forgotten so that the next call asks for a fresh one.
    try {
        ad->Show();
    } catch (const std::exception& e) {
        Log::ErrorFormat("[LBSDK] Could not show More Games.\n{0}", std::string(e.what()));
        // Clears the member only if it still holds the ad that failed; a newer one is kept.
        if (sdk->currentlyDisplayedMoreGames == ad) sdk->currentlyDisplayedMoreGames.reset();
    }
}

// A remote value wins over the local one, but an empty remote value counts as absent. Remote ""
// with local "TRUE" gives "TRUE", so a local value cannot be blanked from remote config.
std::string LBSDK::GetParameter(const std::string& key) {
    std::string remote = GetRemoteParameter(key);
    return remote.empty() ? GetLocalParameter(key) : remote;
}

std::string LBSDK::GetRemoteParameter(const std::string& key) {
    auto* remote = RemoteConfig();
    // Before remote config has loaded the answer is "", the same as for an unknown key, so
    // GetParameter falls back to the local list.
    if (!remote || !remote->IsRemoteConfigLoaded()) return "";
    const auto& values = remote->RemoteConfig();
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// Uses the existing instance and never starts one. An unknown key, a missing list and a destroyed
// SDK all give "".
std::string LBSDK::GetLocalParameter(const std::string& key) {
    if (wasDestroyed_) return "";
    LBSDK* sdk = instance_.Get();
    if (!sdk || !sdk->configuration) return "";
    auto it = sdk->configuration->find(key);
    return it == sdk->configuration->end() ? std::string() : it->second;
}

std::string LBSDK::GetAppId() { return GetLocalParameter("appId"); }

void LBSDK::SetCustomUserId(const std::string& id) {
    LBSDK* sdk = Instance();
    if (!sdk) return;
    // Stored as well as sent, because attribution may not be available yet. InitAppsFlyer sends
    // the stored id once the provider is initialized.
    sdk->customUserId = id;
    if (IAttributionBackend* backend = AppsFlyerProvider::Attribution()) backend->SetCustomUserId(id);
}

void LBSDK::SetReviewMode(bool reviewMode) {
    LBSDK* sdk = Instance();
    if (!sdk || !reviewMode || sdk->reviewPopupShowed) return;
    // Any letter case of "false" turns the prompt off, while an absent parameter leaves it on.
    // This return comes before the flag is set, so a later call can still show the prompt if the
    // parameter has changed.
    if (engine::ToUpper(GetParameter("LBSDK_SHOW_IDFA_POPUP"), engine::Culture::Invariant()) == "FALSE") return;
    // Set before the routine starts, so that a second call cannot open a second prompt while the
    // first is up.
    sdk->reviewPopupShowed = true;
    sdk->StartRoutine(sdk->AdvertisingIdPrompt());
}

engine::Routine LBSDK::AdvertisingIdPrompt() {
    auto* advertisingId = AdvertisingId();
    auto* consent = ConsentService();
    // An identifier consent that is already denied is not asked for again, and without either
    // service the routine simply ends.
    if (!advertisingId || !consent || advertisingId->GetCachedConsentStatus() == Mirelo::ConsentStatus::Denied) co_return;
    engine::Task<Mirelo::ConsentViewResult> task = consent->AskForConsentAsync(Mirelo::ConsentType::AdvertisingIdentifier);
    // Checks the task as the routine is resumed and does not block the main thread while the user
    // decides.
    co_await engine::Until{[task] { return task.IsCompleted(); }};
    if (task.IsFaulted()) engine::Debug::LogError("Error while showing popup");
}

std::string LBSDK::GetDeviceRegion() {
    LBSDK* sdk = Instance();
    if (!sdk || !sdk->deviceRegionMechanism) return {};
    return sdk->deviceRegionMechanism->GetDeviceLocalization();
}

engine::Task<Mirelo::ConsentViewResult> LBSDK::ShowConsent() {
    if (auto* consent = ConsentService()) return consent->AskForConsentAsync(Mirelo::ConsentType::All);
    // Without a consent service the caller still gets a task, already finished and carrying the
    // reason as text, so it can wait on it as usual. OpenConsentManagement does the same.
    return engine::Task<Mirelo::ConsentViewResult>::FromResult(Mirelo::ConsentViewResult(std::string("no consent service")));
}

engine::Task<Mirelo::ConsentViewResult> LBSDK::OpenConsentManagement() {
    if (auto* consent = ConsentService()) return consent->OpenConsentManagementAsync();
    return engine::Task<Mirelo::ConsentViewResult>::FromResult(Mirelo::ConsentViewResult(std::string("no consent service")));
}

void LBSDK::ShowWifiSettings() { engine::Debug::Log("LBSDK :: ShowWifiSettings :: android.settings.WIFI_SETTINGS"); }

void LBSDK::ShowFPSCounter(float x, float y) {
    LBSDK* sdk = Instance();
    // One counter at a time: a further call, even with another position, is ignored until
    // HideFPSCounter has run.
    if (!sdk || sdk->fpsCounterGO) return;
    engine::SceneObject* object = engine::SceneObject::Create("fpsCounter");
    auto* counter = object->AddComponent<FPSCounter>();
    counter->x = x;
    counter->y = y;
    sdk->fpsCounterGO = engine::Ref<engine::SceneObject>(object);
}

void LBSDK::HideFPSCounter() {
    LBSDK* sdk = Instance();
    if (!sdk || !sdk->fpsCounterGO) return;
    engine::Destroy(sdk->fpsCounterGO.Get());
    // Cleared right away, so ShowFPSCounter can create a new counter directly after this call.
    sdk->fpsCounterGO = engine::Ref<engine::SceneObject>();
}

bool LBSDK::HasConversionData() {
    LBSDK* sdk = Instance();
    return sdk && sdk->appsFlyer && sdk->appsFlyer->HasConversionData();
}

const ConversionDataMap* LBSDK::ConversionData() {
    // Both tests are needed, because a failure report also ends the wait for conversion data but
    // brings no map. HasConversionData has checked Instance() and the provider, so they can be
    // used here without another test. The returned pointer refers to data held on the provider's
    // side, so callers should not keep it beyond the provider's life.
    if (!HasConversionData() || !Instance()->appsFlyer->ReceivedConversionDataMap()) return nullptr;
    return &Instance()->appsFlyer->ConversionData();
}

}  // namespace Vandrel::Lumbra
