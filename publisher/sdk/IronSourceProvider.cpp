/*
 * Adapts the mediation SDK to the ad interface: it passes requests on to the SDK and turns SDK
 * callbacks into main-thread events. Initialize sets the segment, the handlers and the consent
 * before it starts the SDK; loading and showing then wait for the SDK's completion report. A few
 * flags shared by requests and callbacks record whether an interstitial is loading or on screen,
 * whether a video earned its reward, and whether a banner is wanted, loading or cached.
 * Subscriptions made along the way leave an undo step in one list, which OnDestroyed runs.
 */
#include "publisher/sdk/IronSourceProvider.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/types/Types.h"
#include "platform/Platform.h"
#include "publisher/core/advertising/IAdvertisingIdService.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/sdk/AdImpressionTracker.h"
#include "publisher/sdk/AppsFlyerProvider.h"
#include "publisher/sdk/LBSDK.h"
#include "publisher/sdk/SdkConsentHandler.h"

ENGINE_REGISTER(Vandrel::Lumbra::IronSourceProvider, engine::Component);

namespace Vandrel::Lumbra {

using Mirelo::FilteredLogger::Log;

// ---- 1. IronSourceAdQuality ---------------------------------------------------------------------

void IronSourceAdQuality::Start(const std::string& appKey) { platform::Platform::Current().mediation().AdQualityStart(appKey); }

void IronSourceAdQuality::SetUserConsent(bool consent) {
    platform::Platform::Current().mediation().AdQualitySetUserConsent(consent);
}

// ---- 2. IronSourceProvider ----------------------------------------------------------------------

namespace {

// Returns 0 when the system cannot tell. The cast widens the product before the multiplication, so
// it does not overflow where long has 32 bits: 1,048,576 pages of 4096 bytes give 4096.
std::int64_t SystemMemoryMegabytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::int64_t>(pages) * pageSize / (1024 * 1024);
}

// Drops hyphens, underscores and spaces, so "my_ad source-1" becomes "myadsource1".
std::string WithoutSeparators(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '-' || c == '_' || c == ' '; }),
               text.end());
    return text;
}

}  // namespace

platform::LocalMediationSdk& IronSourceProvider::Sdk() {
    // The adapter keeps the SDK it started with, so a late callback or the last unsubscribe
    // never reaches an SDK object that is gone.
    if (!sdk_) sdk_ = platform::Platform::Current().mediationShared();
    return *sdk_;
}

// The delay doubles every two attempts until the cap: attempt 1 waits about 1.41 s, attempt 2
// waits 2 s and attempt 4 waits 4 s.
float IronSourceProvider::RetryDelay(float attempt) {
    return std::min(static_cast<float>(std::pow(2.0, attempt * 0.5)), MaxRetryInterstitialDelay);
}

// Runs the work at once on the main thread and queues it from any other. The flag is checked when
// the work runs, not when it is queued, so work that waited past the adapter's end is dropped
// before `self` is used.
void IronSourceProvider::OnMain(IronSourceProvider* self, std::weak_ptr<bool> alive,
                                std::function<void(IronSourceProvider&)> work) {
    auto run = [self, alive = std::move(alive), work = std::move(work)] {
        auto flag = alive.lock();
        if (flag && *flag) work(*self);
    };
    if (Mirelo::ThreadUtility::IsMainThread()) {
        run();
    } else {
        Mirelo::ThreadUtility::ExecuteOnMainThread(std::move(run));
    }
}

void IronSourceProvider::Initialize(bool autoInterstitialCaching) {
    Log::Info("START Init IronSource");
    // Takes hold of the SDK for the adapter's whole life.
    Sdk();
    // Kept for later: the first load can start only when the SDK reports that it is ready.
    interstitialCaching = autoInterstitialCaching;
    const std::string appKey = LBSDK::GetLocalParameter("IronSource_id");
    IronSourceAdQuality::Start(appKey);

    engine::SceneObject* trackerObject = engine::SceneObject::Create("AdImpressionTracker", transform());
    impressionTracker = trackerObject->AddComponent<AdImpressionTracker>();
    impressionTracker->Initialize();

    SetSegment();
    Sdk().SetClientSideCallbacks(true);
    // The handlers are in place before Init below, so a completion report sent during that call is
    // not missed.
    InitEventHandlers();
    isBannerVisible = false;
    bannerShowed = false;
    isBannerCaching = false;
    // Hands the current consent to the SDK before Init, so it does not start without one.
    ChangeConsent(consent);

    if (auto* consentService = Mirelo::Core::GetService<Mirelo::IConsentService>()) {
        auto token = consentService->ConsentChanged().Add([self = this, alive = std::weak_ptr<bool>(alive_)](Mirelo::ConsentType) {
            // The consent service may report from another thread; the hand-off decides there.
            OnMain(self, alive, [](IronSourceProvider& provider) { provider.OnConsentChanged(); });
        });
        unsubscribe_.push_back([consentService, token] {
            // The captured pointer is used only if the same service is still registered; a service
            // that has been replaced or removed is left alone.
            if (Mirelo::Core::GetService<Mirelo::IConsentService>() == consentService) {
                consentService->ConsentChanged().Remove(token);
            }
        });
    }

    // Upper-casing accepts "true" and "True" as well, independent of the device's language.
    if (engine::ToUpper(LBSDK::GetParameter("IS_TEST_SUITE_ON"), engine::Culture::Invariant()) == "TRUE") {
        Sdk().SetMetaData("is_test_suite", "enable");
    }
    // Tracking stays on unless the parameter is exactly "TRUE".
    Sdk().ShouldTrackNetworkState(LBSDK::GetParameter("IS_NETWORK_CHANGE_STATUS_OFF") != "TRUE");
    // From here on OnAppPause forwards pauses to the SDK.
    started_ = true;
    Sdk().Init(appKey);
    Log::Info("END Init IronSource");
}

// The new value is stored before ApplyUserId, which reads the member and not the argument. The
// sale flag is the inverse of consent: a refusal sends "do_not_sell" as "true".
void IronSourceProvider::ChangeConsent(bool c) {
    SdkConsentHandler::SetMolocoConsent();
    SdkConsentHandler::SetFacebookAudienceNetworkConsent();
    consent = c;
    IronSourceAdQuality::SetUserConsent(c);
    Sdk().SetConsent(c);
    Sdk().SetMetaData("do_not_sell", c ? "false" : "true");
    ApplyUserId();
}

void IronSourceProvider::ApplyUserId() {
    // The device identifier is personal data: it is handed over only with consent, and only
    // once per run.
    if (!consent || userIdSent_) return;
    IAttributionBackend* attribution = AppsFlyerProvider::Attribution();
    // Without an attribution backend the sent flag stays false, so a later consent change tries
    // again.
    if (!attribution) return;
    Sdk().SetUserId(attribution->UniqueDeviceId());
    userIdSent_ = true;
}

void IronSourceProvider::OnConsentChanged() {
    auto* consentService = Mirelo::Core::GetService<Mirelo::IConsentService>();
    // A missing consent service counts as a refusal.
    const bool granted = consentService && consentService->GetConsentStatus(ConsentTemplateId) == Mirelo::ConsentStatus::Granted;
    Log::Info(std::string("IronSourceProvider :: OnConsentChanged :: ") + (granted ? "granted" : "not granted"));
    ChangeConsent(granted);
}

// Reads one numbered pair of parameters and adds it only if both the name and the value are
// present. Two pairs with the same name leave the later value.
void IronSourceProvider::SetCustomSegment(const std::string& n, std::map<std::string, std::string>& custom) const {
    const std::string name = LBSDK::GetParameter(CustomSegmentNamePrefix + n);
    const std::string value = LBSDK::GetParameter(CustomSegmentValuePrefix + n);
    if (!name.empty() && !value.empty()) custom[name] = value;
}

void IronSourceProvider::SetSegment() {
    platform::MediationSegment segment;
    for (const char* n : {"1", "2", "3"}) SetCustomSegment(n, segment.custom);
    // Written after the configured pairs, so a pair that uses this name is overwritten by the
    // measured memory.
    segment.custom["RAMMemory"] = std::to_string(SystemMemoryMegabytes());
    auto& store = engine::PreferenceStore::Current();
    if (store.HasKey("LBSDK_ad_source")) segment.custom["AdSource"] = WithoutSeparators(store.GetString("LBSDK_ad_source"));
    // Either a stored purchase or a stored subscription marks the player as paying; the
    // conditional applies to the whole "or".
    segment.paying = store.GetInt("LB_HAVE_PURCHASE") == 1 || store.GetInt("LB_HAVE_SUBSCRIPTION") == 1 ? 1 : 0;
    // Subscribed before SetSegment below, so a reply sent during that call is still logged.
    auto token = Sdk().SegmentReceived.Add([self = this, alive = std::weak_ptr<bool>(alive_)](const std::string& text) {
        OnMain(self, alive,
               [text](IronSourceProvider&) { Log::InfoFormat("IronSourceProvider :: onSegmentReceivedEvent :: {0}", text); });
    });
    unsubscribe_.push_back([sdk = sdk_, token] { sdk->SegmentReceived.Remove(token); });
    Sdk().SetSegment(segment);
}

void IronSourceProvider::InitEventHandlers() {
    platform::LocalMediationSdk& sdk = Sdk();
    // Every handler hops to the main thread (a no-op there) and checks that this adapter
    // still lives; the impression report copies its data before the hop.
    auto bind = [this](auto& event, auto handler) {
        auto token = event.Add([self = this, alive = std::weak_ptr<bool>(alive_), handler](const auto&... args) {
            // The event's arguments are references that may end with the callback. Decaying their
            // types stores values, for example a std::string for a const std::string&, which a
            // queued call can still read.
            auto copied = std::make_tuple(std::decay_t<decltype(args)>(args)...);
            OnMain(self, alive, [handler, copied](IronSourceProvider& provider) {
                std::apply([&](const auto&... values) { handler(provider, values...); }, copied);
            });
        });
        // The SDK object is kept alive by sdk_, so the event outlives this subscription.
        unsubscribe_.push_back([&event, token] { event.Remove(token); });
    };
    bind(sdk.ImpressionDataReady,
         [](IronSourceProvider& self, const platform::MediationImpressionData& data) { self.ImpressionSuccessEvent(data); });
    bind(sdk.InitializationCompleted, [](IronSourceProvider& self) { self.CompleteIronSourceInitialization(); });

    bind(sdk.RewardedOpened, [](IronSourceProvider& self, const platform::MediationAdInfo&) {
        Log::Info("IronSourceProvider :: RewardedVideoAdOpenedEvent");
        self.OnVideoDisplayEvent();
    });
    // A close alone does not tell whether the player earned the reward, so the outcome is left to
    // the delayed routine.
    bind(sdk.RewardedClosed, [](IronSourceProvider& self, const platform::MediationAdInfo&) {
        Log::Info("IronSourceProvider :: RewardedVideoAdClosedEvent");
        self.isVideoShowed = false;
        self.StartRoutine(self.DecideRewardedAfterClose());
    });
    // Only notes the reward; DecideRewardedAfterClose turns it into the success event.
    bind(sdk.RewardedRewarded,
         [](IronSourceProvider& self, const std::string&, const std::string& rewardName, const platform::MediationAdInfo&) {
             Log::Info("IronSourceProvider :: RewardedVideoAdRewardedEvent :: " + rewardName);
             self.wasRewarded = true;
         });
    bind(sdk.RewardedAvailable, [](IronSourceProvider& self, const platform::MediationAdInfo&) {
        Log::Info("IronSourceProvider :: RewardedVideoAvailableEvent");
        self.OnVideoCachedSuccessfulEvent();
    });
    bind(sdk.RewardedUnavailable, [](IronSourceProvider& self) {
        Log::Info("IronSourceProvider :: RewardedVideoUnavailableEvent");
        self.OnVideoCachedFailEvent();
    });
    bind(sdk.RewardedShowFailed, [](IronSourceProvider& self, const std::string&, const platform::MediationAdInfo&) {
        Log::Info("IronSourceProvider :: VideoFailEvent");
        self.isVideoShowed = false;
        self.StartRoutine(self.RaiseVideoFailAtEndOfFrame());
        auto& store = engine::PreferenceStore::Current();
        // Takes back the count that ShowVideo added before the show, so a failed show leaves the
        // total unchanged.
        store.SetInt("lbsdk_showed_video", store.GetInt("lbsdk_showed_video") - 1);
    });

    bind(sdk.InterstitialReady, [](IronSourceProvider& self, const platform::MediationAdInfo&) {
        // A success restarts the back-off: the next failure waits about 1.41 s again.
        self.retryInterstitialAttempt = 0.0f;
        self.whileCachingInterstitial = false;
        self.interstitialCachedSuccessful_.Invoke();
    });
    bind(sdk.InterstitialLoadFailed, [](IronSourceProvider& self, const std::string&) {
        // Cleared before the retry is planned; otherwise LoadInterstitial could take the failed
        // load for one still running and skip the retry.
        self.whileCachingInterstitial = false;
        self.interstitialCachedFail_.Invoke();
        self.retryInterstitialAttempt += 1.0f;
        self.StartRoutine(self.RetryInterstitialLoad(RetryDelay(self.retryInterstitialAttempt)));
    });
    bind(sdk.InterstitialOpened, [](IronSourceProvider& self, const platform::MediationAdInfo&) {
        // The placement comes from the last show request, stored before the SDK was asked to show.
        self.interstitialDisplay_.Invoke(self.lastInterstitialPlacement);
    });
    bind(sdk.InterstitialClicked, [](IronSourceProvider& self, const platform::MediationAdInfo&) {
        Log::Info("IronSourceProvider :: OnInterstitialAdClicked");
        self.interstitialClicked_.Invoke();
    });
    bind(sdk.InterstitialClosed, [](IronSourceProvider& self, const platform::MediationAdInfo&) {
        Log::Info("IronSourceProvider :: OnInterstitialAdClosed");
        // One show gives one outcome: after a close or a show failure the flag is down, and a
        // second report is ignored. It is lowered before the event, so a listener sees the adapter
        // as free, and the next ad is loaded after the listeners have run.
        if (!self.isAdShow) return;
        self.isAdShow = false;
        self.endOfAd_.Invoke();
        self.LoadInterstitial();
    });
    bind(sdk.InterstitialShowFailed, [](IronSourceProvider& self, const std::string&, const platform::MediationAdInfo&) {
        if (!self.isAdShow) return;
        self.isAdShow = false;
        self.adFail_.Invoke();
        self.LoadInterstitial();
    });

    bind(sdk.BannerLoaded, [](IronSourceProvider& self, const platform::MediationAdInfo&) {
        self.bannerShow_.Invoke();
        self.isBannerVisible = true;
        // The banner counts as cached even if it is hidden again below, so a later ShowBanner can
        // display it without a new load.
        self.isBannerCached = true;
        self.isBannerCaching = false;
        if (self.bannerShowed) {
            self.bannerShow_.Invoke();
        } else {
            // The SDK shows a loaded banner by itself; one nobody wants goes away again.
            self.isBannerVisible = false;
            self.HideBannerAd();
        }
    });
    // The failed banner is destroyed and the flags are reset before listeners hear of it. A new
    // load follows only while a banner is still wanted, and only at the end of the frame, outside
    // the SDK's callback.
    bind(sdk.BannerLoadFailed, [](IronSourceProvider& self, const std::string&) {
        self.Sdk().DestroyBanner();
        self.isBannerVisible = false;
        self.isBannerCached = false;
        self.isBannerCaching = false;
        self.bannerIsNotShown_.Invoke();
        if (self.bannerShowed) self.StartRoutine(self.ReloadBannerAtEndOfFrame());
    });
    bind(sdk.BannerClicked, [](IronSourceProvider& self, const platform::MediationAdInfo&) {
        self.clickOnBanner_.Invoke(std::string(AdMediationName));
    });
}

void IronSourceProvider::RemoveEventHandlers() {
    // Clearing the list afterwards makes a second call do nothing.
    for (auto& remove : unsubscribe_) remove();
    unsubscribe_.clear();
}

// The flag falls first, so work already queued for the main thread finds the adapter gone even
// though its subscription was removed too late to stop it.
void IronSourceProvider::OnDestroyed() {
    *alive_ = false;
    RemoveEventHandlers();
}

void IronSourceProvider::OnAppPause(bool paused) {
    // Before Initialize has set this up, a pause is dropped, so it does not make the adapter take
    // hold of an SDK early.
    if (started_) Sdk().OnApplicationPause(paused);
}

// Only writes a warning; the callers go on whatever the status is. A missing identifier service
// gives Unknown too, but that case is still warned about, because the quiet return requires the
// service.
void IronSourceProvider::WarnAdvertisingIdConsent() const {
    auto* advertisingId = Mirelo::Core::GetService<Mirelo::IAdvertisingIdService>();
    const Mirelo::ConsentStatus status =
        advertisingId ? advertisingId->GetCachedConsentStatus() : Mirelo::ConsentStatus::Unknown;
    if (status == Mirelo::ConsentStatus::Granted) return;
    // Unknown while the consent dialog waits for its answer is expected: the consent service
    // says so once instead of a warning per call.
    auto* consent = Mirelo::Core::GetService<Mirelo::IConsentService>();
    if (advertisingId && status == Mirelo::ConsentStatus::Unknown && consent && consent->NoteWaitingForAnswer()) return;
    Log::Warning("Advertising identifier consent not granted!");
}

void IronSourceProvider::CompleteIronSourceInitialization() {
    Log::Info("IronSourceProvider :: CompleteIronSourceInitialization");
    // Set before the load is planned, because LoadInterstitial does nothing while it is false.
    ironSourceInitialized = true;
    if (interstitialCaching) StartRoutine(LoadInterstitialAtEndOfFrame());
}

// Interstitials ---------------------------------------------------------------------------------

void IronSourceProvider::LoadInterstitial() {
    if (!ironSourceInitialized) return;
    WarnAdvertisingIdConsent();
    const float now = engine::Time::realtimeSinceStartup();
    // A load in progress blocks another one until ResetAdsCacheTime has passed. After that its
    // answer is treated as lost and a new load may start, so a missing callback does not stop
    // loading for good.
    if (whileCachingInterstitial && now - lastInterstitialCacheTime < ResetAdsCacheTime) return;
    whileCachingInterstitial = false;
    Log::Info("IronSourceProvider :: LoadInterstitial");
    getInterstitialRequest_.Invoke();
    whileCachingInterstitial = true;
    lastInterstitialCacheTime = now;
    Sdk().LoadInterstitial();
}

engine::Routine IronSourceProvider::LoadInterstitialAtEndOfFrame() {
    co_await engine::EndOfFrame{};
    LoadInterstitial();
}

engine::Routine IronSourceProvider::RetryInterstitialLoad(float delay) {
    co_await engine::RealSeconds{delay};
    LoadInterstitial();
}

bool IronSourceProvider::IsInterstitialReady(const std::string& placement) {
    if (!ironSourceInitialized) return false;
    WarnAdvertisingIdConsent();
    const bool ready = Sdk().IsInterstitialReady();
    if (ready && !Sdk().IsInterstitialPlacementCapped(placement)) return true;
    // A loaded ad that is refused only because its placement is capped stays loaded, so no new
    // load is needed.
    if (!ready) LoadInterstitial();
    return false;
}

// Callers should ask IsInterstitialReady first: the early returns here raise no event, and at most
// start a load.
void IronSourceProvider::ShowAdWithLocation(const std::string& placement) {
    if (!ironSourceInitialized || isAdShow) return;
    WarnAdvertisingIdConsent();
    if (Sdk().IsInterstitialPlacementCapped(placement) || !Sdk().IsInterstitialReady()) {
        LoadInterstitial();
        return;
    }
    lastInterstitialPlacement = placement;
    // Raised before the SDK call, because the close and failure handlers ignore reports while it
    // is down, even one that comes during the call.
    isAdShow = true;
    Sdk().ShowInterstitial(placement);
}

void IronSourceProvider::StartCachingInterstitial() {
    WarnAdvertisingIdConsent();
    // Needs no check for a started SDK of its own, since LoadInterstitial makes it.
    if (!Sdk().IsInterstitialReady()) LoadInterstitial();
}

// Rewarded videos -------------------------------------------------------------------------------

bool IronSourceProvider::IsVideoAvailable(const std::string& placement) {
    if (!ironSourceInitialized) return false;
    WarnAdvertisingIdConsent();
    // A loaded video is still unavailable for a placement that has reached its cap.
    return Sdk().IsRewardedVideoAvailable() && !Sdk().IsRewardedVideoPlacementCapped(placement);
}

void IronSourceProvider::ShowVideo(const std::string& placement) {
    if (!ironSourceInitialized) return;
    WarnAdvertisingIdConsent();
    Log::Info("IronSourceProvider :: ShowVideoForCoin :: " + placement);
    // Stored before the availability check, so the failure event below also names the requested
    // placement.
    lastRewardedPlacement = placement;
    if (IsVideoAvailable(placement)) {
        isVideoShowed = true;
        OnGetVideoRequestEvent();
        // Clears the reward of an earlier video before the show; otherwise a cancelled video could
        // be reported as a success.
        wasRewarded = false;
        auto& store = engine::PreferenceStore::Current();
        // Counted before the show, because the failure handler subtracts one and expects the count
        // to be there.
        store.SetInt("lbsdk_showed_video", store.GetInt("lbsdk_showed_video") + 1);
        Sdk().ShowRewardedVideo(placement);
        Log::Info("IronSourceProvider :: showRewardedVideo OK");
    } else {
        Log::Info("IronSourceProvider :: showRewardedVideo FAIL");
        StartRoutine(RaiseVideoFailAtEndOfFrame());
    }
}

engine::Routine IronSourceProvider::RaiseVideoFailAtEndOfFrame() {
    co_await engine::EndOfFrame{};
    videoFail_.Invoke(lastRewardedPlacement);
}

engine::Routine IronSourceProvider::DecideRewardedAfterClose() {
    // A reward report may come after the close; it still counts within this second.
    co_await engine::RealSeconds{1.0f};
    if (wasRewarded) {
        videoSuccess_.Invoke();
    } else {
        auto& store = engine::PreferenceStore::Current();
        // The count is stored before the event, so a listener that reads it sees this cancellation
        // included.
        store.SetInt("lbsdk_canceled_video", store.GetInt("lbsdk_canceled_video") + 1);
        videoCanceled_.Invoke();
    }
}

// Banner ----------------------------------------------------------------------------------------

void IronSourceProvider::ShowBanner() {
    WarnAdvertisingIdConsent();
    const float now = engine::Time::realtimeSinceStartup();
    if (isBannerCaching && now - lastBannerCacheTime < ResetAdsCacheTime) return;
    isBannerCaching = false;
    bannerShowed = true;
    // A cached banner is displayed at once; otherwise the wish recorded above lets the loaded
    // handler keep the banner when it arrives.
    if (isBannerCached) {
        isBannerVisible = true;
        bannerShow_.Invoke();
        Sdk().DisplayBanner();
    } else {
        LoadBanner();
    }
}

void IronSourceProvider::LoadBanner() {
    if (!ironSourceInitialized) {
        // Until the SDK is ready this repeats about once a second, as the routine calls back into
        // this method.
        StartRoutine(RetryBannerLoad());
        return;
    }
    isBannerCaching = true;
    isBannerCached = false;
    lastBannerCacheTime = engine::Time::realtimeSinceStartup();
    Sdk().LoadBanner();
}

engine::Routine IronSourceProvider::RetryBannerLoad() {
    co_await engine::RealSeconds{1.0f};
    // Another request may have started or finished a load during the wait; a second one would
    // replace its banner.
    if (!isBannerCached && !isBannerCaching) LoadBanner();
}

engine::Routine IronSourceProvider::ReloadBannerAtEndOfFrame() {
    co_await engine::EndOfFrame{};
    LoadBanner();
}

void IronSourceProvider::HideBanner() {
    // A banner that is still loading cannot be hidden yet. Dropping the wish makes the loaded
    // handler hide it on arrival.
    if (isBannerCaching) {
        bannerShowed = false;
    } else if (isBannerCached) {
        HideBannerAd();
    }
}

void IronSourceProvider::HideBannerAd() {
    if (!ironSourceInitialized) return;
    isBannerVisible = false;
    Sdk().HideBanner();
    // The hide event follows at the end of the frame, after the caller has returned.
    StartRoutine(RaiseBannerHideAtEndOfFrame());
}

engine::Routine IronSourceProvider::RaiseBannerHideAtEndOfFrame() {
    co_await engine::EndOfFrame{};
    Log::Info("IronSourceProvider OnBannerHide");
    bannerHide_.Invoke();
}

// Impression revenue ----------------------------------------------------------------------------

void IronSourceProvider::ImpressionSuccessEvent(const platform::MediationImpressionData& data) {
    // Runs on the main thread: the report was copied and handed over by its handler.
    if (!data.revenue) return;
    TrackImpressionOnMainThread(data);
}

// Passes one impression to up to three receivers, independent of one another. The parameter
// silences only the impression tracker; analytics and attribution still get the revenue if they
// are present. Analytics receives the placement as the ad unit name, while attribution receives
// the instance name.
void IronSourceProvider::TrackImpressionOnMainThread(const platform::MediationImpressionData& data) {
    const double revenue = *data.revenue;
    if (LBSDK::GetParameter("LBSDK_DISABLE_SENDING_IMPRESSION_DATA_IS") != "TRUE" && impressionTracker) {
        impressionTracker->TrackImpression(AdMediationName, revenue);
    }
    if (auto* analytics = Mirelo::Core::GetService<Mirelo::IFirebaseService>()) {
        analytics->LogEvent("ad_impression", Mirelo::FirebaseParameters{{"ad_platform", std::string("ironSource")},
                                                                        {"ad_source", data.adNetwork},
                                                                        {"ad_format", data.adUnit},
                                                                        {"ad_unit_name", data.placement},
                                                                        {"currency", std::string("USD")},
                                                                        {"value", revenue}});
    }
    if (IAttributionBackend* attribution = AppsFlyerProvider::Attribution()) {
        attribution->LogAdRevenue(data.adNetwork, 0, revenue, "USD",
                                  {{"ad_format", data.adUnit}, {"ad_unit_name", data.instanceName}});
    }
}

}  // namespace Vandrel::Lumbra
