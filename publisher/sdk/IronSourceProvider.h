#pragma once
// IronSourceProvider: the mediation adapter, the one IAdsProvider. It starts the mediation SDK
// with the property list's application key, passes consent to it, to the ad networks and to
// the ad-quality companion, describes the user by a segment, keeps an interstitial cached with
// a growing retry delay, loads and shows the bottom banner, turns the SDK's callbacks into the
// interface's events, counts shown and cancelled videos, and forwards each impression's
// revenue to revenue tracking, analytics and attribution.
//
// Sections:
//   1. IronSourceAdQuality (the ad-quality companion)
//   2. IronSourceProvider: constants, the interface, the SDK callbacks
//
// Threads. Every SDK callback but the impression report comes on the main thread. The
// impression report may come on any thread; it is copied and handed to the main thread
// before it touches revenue tracking, analytics or attribution, which are main-thread
// services.
//
// Consent. It is applied at start and again whenever the consent service reports a change
// during the run; the device identifier reaches the SDK only while consent is granted.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "publisher/sdk/IAdsProvider.h"

namespace platform {
class LocalMediationSdk;
struct MediationImpressionData;
}  // namespace platform

namespace Vandrel::Lumbra {

class AdImpressionTracker;

// ---- 1. IronSourceAdQuality ---------------------------------------------------------------------

class IronSourceAdQuality {
public:
    static void Start(const std::string& appKey);
    static void SetUserConsent(bool consent);
};

// ---- 2. IronSourceProvider ----------------------------------------------------------------------

class IronSourceProvider : public engine::Component, public IAdsProvider {
public:
    static constexpr float ResetAdsCacheTime = 5.0f;
    static constexpr const char* AdMediationName = "IronSource";
    static constexpr const char* CustomSegmentNamePrefix = "ironsource_custom_segment_name_";
    static constexpr const char* CustomSegmentValuePrefix = "ironsource_custom_segment_value_";
    // The consent template of the mediation SDK's own consent.
    static constexpr const char* ConsentTemplateId = "4aewwI226";
    // The retry delay of interstitial loads grows as 2^(attempt / 2) s up to this bound, so a
    // long run of failures never leaves the cache idle for hours.
    static constexpr float MaxRetryInterstitialDelay = 64.0f;

    // IAdsProvider events.
    engine::Event<>& AdFailEvent() override { return adFail_; }
    engine::Event<>& EndOfAdEvent() override { return endOfAd_; }
    engine::Event<>& InterstitialCachedSuccessfulEvent() override { return interstitialCachedSuccessful_; }
    engine::Event<>& InterstitialCachedFailEvent() override { return interstitialCachedFail_; }
    engine::Event<const std::string&>& InterstitialDisplayEvent() override { return interstitialDisplay_; }
    engine::Event<>& InterstitialClickedEvent() override { return interstitialClicked_; }
    engine::Event<>& GetInterstitialRequestEvent() override { return getInterstitialRequest_; }
    engine::Event<>& VideoCachedSuccessfulEvent() override { return videoCachedSuccessful_; }
    engine::Event<>& VideoCachedFailEvent() override { return videoCachedFail_; }
    engine::Event<const std::string&>& VideoDisplayEvent() override { return videoDisplay_; }
    engine::Event<>& VideoSuccessEvent() override { return videoSuccess_; }
    engine::Event<const std::string&>& VideoFailEvent() override { return videoFail_; }
    engine::Event<>& VideoCanceledEvent() override { return videoCanceled_; }
    engine::Event<>& VideoClickEvent() override { return videoClick_; }
    engine::Event<>& GetVideoRequestEvent() override { return getVideoRequest_; }
    engine::Event<>& BannerShowEvent() override { return bannerShow_; }
    engine::Event<>& BannerHideEvent() override { return bannerHide_; }
    engine::Event<>& BannerIsNotShownEvent() override { return bannerIsNotShown_; }
    engine::Event<const std::string&>& ClickOnBannerEvent() override { return clickOnBanner_; }

    // IAdsProvider operations.
    void Initialize(bool autoInterstitialCaching) override;
    void SetConsent(bool hasConsent) override { consent = hasConsent; }
    void StartCachingInterstitial() override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowAdWithLocation(const std::string& placement) override;
    bool IsVideoAvailable(const std::string& placement) override;
    bool IsVideoShowed() override { return isVideoShowed; }
    void ShowVideo(const std::string& placement) override;
    void ShowBanner() override;
    void HideBanner() override;

    virtual void OnGetVideoRequestEvent() { getVideoRequest_.Invoke(); }
    virtual void OnVideoCachedSuccessfulEvent() { videoCachedSuccessful_.Invoke(); }
    virtual void OnVideoCachedFailEvent() { videoCachedFail_.Invoke(); }
    virtual void OnVideoClickEvent() { videoClick_.Invoke(); }
    virtual void OnVideoDisplayEvent() { videoDisplay_.Invoke(lastRewardedPlacement); }

    void OnAppPause(bool paused) override;
    void OnDestroyed() override;

    // Applies consent to the networks, the companion and the SDK.
    void ChangeConsent(bool c);
    // The delay before the next interstitial load after `attempt` failures in a row.
    static float RetryDelay(float attempt);

    // Fields, in order.
    bool wasRewarded = false;
    bool isVideoShowed = false;
    bool isBannerVisible = false;
    bool isBannerCached = false;
    bool bannerShowed = false;
    bool isBannerCaching = false;
    bool interstitialCaching = false;
    bool consent = false;
    bool isAdShow = false;
    bool whileCachingInterstitial = false;
    float lastInterstitialCacheTime = 0.0f;
    float lastBannerCacheTime = 0.0f;
    std::string lastInterstitialPlacement;
    std::string lastRewardedPlacement;
    AdImpressionTracker* impressionTracker = nullptr;
    float retryInterstitialAttempt = 0.0f;
    bool ironSourceInitialized = false;

private:
    platform::LocalMediationSdk& Sdk();
    void InitEventHandlers();
    void RemoveEventHandlers();
    void SetSegment();
    void SetCustomSegment(const std::string& n, std::map<std::string, std::string>& custom) const;
    void ApplyUserId();
    void WarnAdvertisingIdConsent() const;
    void OnConsentChanged();

    void LoadInterstitial();
    void LoadBanner();
    void HideBannerAd();
    void CompleteIronSourceInitialization();
    void ImpressionSuccessEvent(const platform::MediationImpressionData& data);
    void TrackImpressionOnMainThread(const platform::MediationImpressionData& data);

    engine::Routine LoadInterstitialAtEndOfFrame();
    engine::Routine RetryInterstitialLoad(float delay);
    engine::Routine RaiseVideoFailAtEndOfFrame();
    engine::Routine DecideRewardedAfterClose();
    engine::Routine RetryBannerLoad();
    engine::Routine ReloadBannerAtEndOfFrame();
    engine::Routine RaiseBannerHideAtEndOfFrame();

    engine::Event<> adFail_, endOfAd_, interstitialCachedSuccessful_, interstitialCachedFail_;
    engine::Event<const std::string&> interstitialDisplay_;
    engine::Event<> interstitialClicked_, getInterstitialRequest_, videoCachedSuccessful_, videoCachedFail_;
    engine::Event<const std::string&> videoDisplay_;
    engine::Event<> videoSuccess_;
    engine::Event<const std::string&> videoFail_;
    engine::Event<> videoCanceled_, videoClick_, getVideoRequest_, bannerShow_, bannerHide_, bannerIsNotShown_;
    engine::Event<const std::string&> clickOnBanner_;

    // Runs `work` on the main thread while this component lives: at once when called there,
    // else through the main-thread queue.
    static void OnMain(IronSourceProvider* self, std::weak_ptr<bool> alive, std::function<void(IronSourceProvider&)> work);

    std::shared_ptr<platform::LocalMediationSdk> sdk_;
    std::vector<std::function<void()>> unsubscribe_;
    bool started_ = false;
    bool userIdSent_ = false;
    // Shared with the impression handler, which may run on another thread after this
    // component is gone: the hand-off checks it on the main thread.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Vandrel::Lumbra
