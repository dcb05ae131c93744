#pragma once
// LBSDK: the game-side SDK's one entry point. The game starts it once (StartLBSDK), asks it
// for interstitials, rewarded videos and the banner, and learns every ad's outcome from its
// static events. Behind it stand the three ad mechanisms (AdMechanisms.h), the mediation
// adapter behind IAdsProvider, ad analytics and the attribution provider. It reads the
// property list packaged with the game ("Android/AndroidConfiguration") and prefers remote
// values over it.
//
// Sections:
//   1. Static state and events
//   2. Static operations
//   3. The facade object (fields, start-up steps)
//
// Start-up: StartLBSDK makes the persistent object "LBSDK" with the mechanisms, the analytics
// tracker and the flags; once the publisher's core is up, CheckAndInitProviders makes the
// attribution provider and the banner mechanism and starts the wait before mediated ads: for
// remote configuration when the property list asks for it, for the deep link in the first
// session, and for attribution conversion data whenever "wait_for_deeplink" is "TRUE" (for one
// more deep-link wait at most, and for none beyond the first session's when no attribution
// service runs). InitAds then makes the adapter, binds its events and starts it. Once the core
// is up the facade also raises FbInitComplete when the social-network wrapper has the SDK up
// (at once when it already has). Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "publisher/core/consent/Consent.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "publisher/sdk/AdMechanisms.h"
#include "publisher/sdk/AppsFlyerProvider.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace Mirelo::CrossPromo {
class IAd;
}  // namespace Mirelo::CrossPromo

namespace Vandrel::Lumbra {

class AnalyticsTracker;
class DeviceRegionMechanism;
class IAdsProvider;
class WhitelistMechanism;

struct LBSDKVersion {
    static constexpr const char* Version = "1.58.1";
};

class LBSDK : public engine::Component {
public:
    // ---- 1. Static state and events -------------------------------------------------------------

    static constexpr const char* ConfigurationResource = "Android/AndroidConfiguration";
    static constexpr const char* ConsentTemplateId = "4aewwI226";
    static constexpr const char* FirstSessionKey = "LBSDK_FIRST_SESSION";
    static constexpr const char* NoAdsKey = "LBSDK_NO_ADS";
    static constexpr float DefaultDeeplinkWaitSeconds = 6.0f;

    // Set once, when ad initialisation begins.
    static inline bool initializationComplete = false;
    static bool InitializationComplete() { return initializationComplete; }
    static bool wasDestroyed() { return wasDestroyed_; }

    static inline engine::Event<> VideoSuccessEvent;
    static inline engine::Event<> VideoFailEvent;
    static inline engine::Event<> VideoCancelEvent;
    static inline engine::Event<> VideoDisplayEvent;
    static inline engine::Event<> VideoClickEvent;
    static inline engine::Event<> InterstitialCloseEvent;
    static inline engine::Event<> InterstitialDisplayEvent;
    static inline engine::Event<> InterstitialClickEvent;
    static inline engine::Event<> InterstitialFailEvent;
    static inline engine::Event<> InitializationStartEvent;
    static inline engine::Event<const ConversionDataMap&> ReceivedConversionData;
    static inline engine::Event<> BannerDisplayEvent;
    static inline engine::Event<> BackFromBackgroundEvent;
    static inline engine::Event<> FbInitComplete;
    // Declared for a game-service login this platform does not have; never raised.
    static inline engine::Event<> LoginInGCSuccessfullEvent;
    static inline engine::Event<> LoginInGCFailEvent;
    static inline engine::Event<> LoggedOutGC;

    // ---- 2. Static operations -------------------------------------------------------------------

    static void StartLBSDK();
    // Null after destruction; otherwise starts the SDK when needed.
    static LBSDK* Instance();

    static void ShowInterstitial(const std::string& placement);
    static void ShowRewarded(const std::string& placement);
    static void ShowBanner();
    static void HideBanner();
    static bool IsInterstitialReady(const std::string& placement);
    static bool IsRewardedReady(const std::string& placement, bool withCP);
    static bool IsRewardedShowed();
    static void TrackNoRewardedVideo(const std::string& placement);
    static void StartCachingInterstitial();
    static void DisableAds(bool permanent);
    static void ShowMoreGames();
    static std::string GetParameter(const std::string& key);
    static std::string GetRemoteParameter(const std::string& key);
    static std::string GetLocalParameter(const std::string& key);
    static std::string GetAppId();
    static void SetCustomUserId(const std::string& id);
    static void SetReviewMode(bool reviewMode);
    static std::string GetDeviceRegion();
    static engine::Task<Mirelo::ConsentViewResult> ShowConsent();
    static engine::Task<Mirelo::ConsentViewResult> OpenConsentManagement();
    static void ShowWifiSettings();
    static void ShowFPSCounter(float x, float y);
    static void HideFPSCounter();
    static bool HasConversionData();
    // Null until conversion data itself arrived (a failure report gives none).
    static const ConversionDataMap* ConversionData();

    // Whether a banner occupies the slot now (for status displays).
    static bool IsBannerVisible();
    // Where the interstitials and rewarded videos shown came from, the last one and how many of
    // each (for status displays); nothing shown before the first, and without a facade.
    static AdOriginTally InterstitialOrigins();
    static AdOriginTally RewardedOrigins();

    // Reads a property list (XML) into its root dictionary's text values; none when the text
    // is not a property list with a dictionary at its root.
    static std::optional<std::map<std::string, std::string>> ParsePropertyList(const std::string& xml);
    // A decimal in the invariant culture (a dot before the fraction, whatever the device says).
    static std::optional<float> ParseSeconds(const std::string& text);

    // Forgets the destroyed facade and every static flag, for a new run in the same process
    // (the host's repeated runs and the tests). The static events keep their subscribers.
    static void ResetForNewRun();

    // ---- 3. The facade object -------------------------------------------------------------------

    void OnAppPause(bool paused) override;
    void OnDestroyed() override;

    bool isPaused = false;
    std::optional<std::map<std::string, std::string>> configuration;
    IAdsProvider* adsProvider = nullptr;
    engine::Ref<AppsFlyerProvider> appsFlyer;
    engine::Ref<AnalyticsTracker> analyticsTracker;
    engine::Ref<WhitelistMechanism> whitelistMechanism;
    engine::Ref<DeviceRegionMechanism> deviceRegionMechanism;
    bool isFirstSession = false;
    bool noAds = false;
    std::string customUserId;
    bool adsInitialized = false;
    IInterstitialMechanism* interstitialMechanism = nullptr;
    IRewardedMechanism* rewardedMechanism = nullptr;
    IBannerMechanism* bannerMechanism = nullptr;
    // The cross-promotion More Games ad last shown.
    std::shared_ptr<Mirelo::CrossPromo::IAd> currentlyDisplayedMoreGames;
    engine::Ref<engine::SceneObject> fpsCounterGO;
    bool reviewPopupShowed = false;

    // The start-up steps, in the order they run.
    void OnCoreInitialization();
    void OnCoreDeinitialization();
    void CheckAndInitProviders();
    // The wait for remote configuration before the adapter starts ends with either answer.
    void WaitForFetchSuccessfulConfig(const Mirelo::RemoteConfigValues& values);
    void WaitForFetchFailConfig();
    void InitAds();
    // The wait before the adapter starts; the seconds of the first-session deep-link wait.
    bool ShouldWaitBeforeIS(float& seconds) const;
    // "deeplink_wait_time", else "deepling_wait_time", else 6 s; 6 s for a text that is no number.
    float ConfiguredDeeplinkWait() const;

private:
    static void CheckIfConsentDefined();
    void LoadConfiguration();
    void InitAppsFlyer();
    void InitBannerMechanism();
    void CreateProviderObject();
    void SetAdEvents();
    void OnConsentChanged(Mirelo::ConsentType type);
    void OnFirebaseRemoteConfigInitializedSuccessfulEvent();
    void InitTesterGUI();
    void OnFbInitComplete();
    void RemoveFbInitialized();
    void UnsubscribeRemoteConfigWait();
    void StartWaitBeforeInitAdsProvider();
    engine::Routine WaitBeforeInitAdsProvider();
    engine::Routine AdvertisingIdPrompt();
    // Child scene object of the facade with a component of type T.
    template <class T>
    T* CreateChild(const std::string& name);

    // Live only while the facade is valid (checked through Instance()).
    bool mechanismsValid() const;

    static inline engine::Ref<LBSDK> instance_;
    static inline bool wasDestroyed_ = false;

    engine::Ref<engine::Component> adsProviderObject_;
    engine::Ref<engine::Component> interstitialObject_;
    engine::Ref<engine::Component> rewardedObject_;
    engine::Ref<engine::Component> bannerObject_;
    engine::Subscription coreInitialized_, coreWillDeinitialize_, consentChanged_;
    engine::Subscription remoteConfigInitialized_, waitFetchSucceeded_, waitFetchFailed_;
    engine::Subscription testerFetchSucceeded_, testerFetchFailed_, conversionForInitAds_, fbInitialized_;
    bool consentSubscribed_ = false;
    bool waitingForConversionData_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Vandrel::Lumbra
