#include "publisher/sdk/AdMechanisms.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "publisher/sdk/IAdsProvider.h"

ENGINE_REGISTER(Vandrel::Lumbra::MediatedInterstitialMechanism, engine::Component);
ENGINE_REGISTER(Vandrel::Lumbra::MediatedRewardedMechanism, engine::Component);
ENGINE_REGISTER(Vandrel::Lumbra::MediatedBannerMechanism, engine::Component);

namespace Vandrel::Lumbra {

namespace {

engine::ObjectRef AliveRef(IAdsProvider* provider) {
    return engine::ObjectRef(dynamic_cast<engine::Object*>(provider));
}

}  // namespace

// ---- Interstitial -------------------------------------------------------------------------------

void MediatedInterstitialMechanism::SetAdsProvider(IAdsProvider* provider) {
    Unbind();
    provider_ = provider;
    providerAlive_ = AliveRef(provider);
    if (!provider) return;
    display_ = provider->InterstitialDisplayEvent().Add(this, [this](const std::string& placement) {
        InterstitialDisplayEvent.Invoke(placement);
    });
    close_ = provider->EndOfAdEvent().Add(this, [this] { InterstitialCloseEvent.Invoke(); });
    fail_ = provider->AdFailEvent().Add(this, [this] { InterstitialFailEvent.Invoke(); });
    click_ = provider->InterstitialClickedEvent().Add(this, [this] { InterstitialClickEvent.Invoke(); });
}

void MediatedInterstitialMechanism::Unbind() {
    if (IAdsProvider* provider = Provider()) {
        provider->InterstitialDisplayEvent().Remove(display_);
        provider->EndOfAdEvent().Remove(close_);
        provider->AdFailEvent().Remove(fail_);
        provider->InterstitialClickedEvent().Remove(click_);
    }
    provider_ = nullptr;
    providerAlive_ = engine::ObjectRef();
}

bool MediatedInterstitialMechanism::IsInterstitialReady(const std::string& placement) {
    IAdsProvider* provider = Provider();
    return provider && provider->IsInterstitialReady(placement);
}

void MediatedInterstitialMechanism::ShowInterstitial(const std::string& placement) {
    IAdsProvider* provider = Provider();
    if (provider && provider->IsInterstitialReady(placement)) {
        provider->ShowAdWithLocation(placement);
        return;
    }
    // Nothing to show: the caller hears of it at the end of the frame, never inside its call.
    if (provider) provider->StartCachingInterstitial();
    StartRoutine(FailAtEndOfFrame());
}

engine::Routine MediatedInterstitialMechanism::FailAtEndOfFrame() {
    co_await engine::EndOfFrame{};
    InterstitialFailEvent.Invoke();
}

void MediatedInterstitialMechanism::OnDestroyed() { Unbind(); }

// ---- Rewarded -----------------------------------------------------------------------------------

void MediatedRewardedMechanism::SetAdsProvider(IAdsProvider* provider) {
    Unbind();
    provider_ = provider;
    providerAlive_ = AliveRef(provider);
    if (!provider) return;
    cached_ = provider->VideoCachedSuccessfulEvent().Add(this, [this] { VideoCachedSuccessfulEvent.Invoke(); });
    canceled_ = provider->VideoCanceledEvent().Add(this, [this] { VideoCanceledEvent.Invoke(); });
    click_ = provider->VideoClickEvent().Add(this, [this] { VideoClickEvent.Invoke(); });
    success_ = provider->VideoSuccessEvent().Add(this, [this] { VideoSuccessEvent.Invoke(); });
    fail_ = provider->VideoFailEvent().Add(this, [this](const std::string& placement) { VideoFailEvent.Invoke(placement); });
    display_ = provider->VideoDisplayEvent().Add(this, [this](const std::string& placement) {
        VideoDisplayEvent.Invoke(placement);
    });
}

void MediatedRewardedMechanism::Unbind() {
    if (IAdsProvider* provider = Provider()) {
        provider->VideoCachedSuccessfulEvent().Remove(cached_);
        provider->VideoCanceledEvent().Remove(canceled_);
        provider->VideoClickEvent().Remove(click_);
        provider->VideoSuccessEvent().Remove(success_);
        provider->VideoFailEvent().Remove(fail_);
        provider->VideoDisplayEvent().Remove(display_);
    }
    provider_ = nullptr;
    providerAlive_ = engine::ObjectRef();
}

bool MediatedRewardedMechanism::IsRewardedReady(const std::string& placement, bool /*withCP*/) {
    IAdsProvider* provider = Provider();
    return provider && provider->IsVideoAvailable(placement);
}

void MediatedRewardedMechanism::ShowRewarded(const std::string& placement) {
    IAdsProvider* provider = Provider();
    if (provider) {
        // The adapter reports a video it cannot serve itself, at the end of the frame.
        provider->ShowVideo(placement);
        return;
    }
    StartRoutine(FailAtEndOfFrame(placement));
}

bool MediatedRewardedMechanism::IsRewardedShowed() {
    IAdsProvider* provider = Provider();
    return provider && provider->IsVideoShowed();
}

engine::Routine MediatedRewardedMechanism::FailAtEndOfFrame(std::string placement) {
    co_await engine::EndOfFrame{};
    VideoFailEvent.Invoke(placement);
}

void MediatedRewardedMechanism::OnDestroyed() { Unbind(); }

// ---- Banner -------------------------------------------------------------------------------------

void MediatedBannerMechanism::SetAdsProvider(IAdsProvider* provider) {
    Unbind();
    provider_ = provider;
    providerAlive_ = AliveRef(provider);
    if (!provider) return;
    shown_ = provider->BannerShowEvent().Add(this, [this] {
        visible_ = true;
        BannerShown.Invoke();
    });
    hidden_ = provider->BannerHideEvent().Add(this, [this] { visible_ = false; });
    notShown_ = provider->BannerIsNotShownEvent().Add(this, [this] { visible_ = false; });
    endOfAd_ = provider->EndOfAdEvent().Add(this, [this] { AfterFullscreenAd(); });
    adFail_ = provider->AdFailEvent().Add(this, [this] { AfterFullscreenAd(); });
    videoEnd_ = provider->VideoSuccessEvent().Add(this, [this] { AfterFullscreenAd(); });
    videoCancel_ = provider->VideoCanceledEvent().Add(this, [this] { AfterFullscreenAd(); });
    videoFail_ = provider->VideoFailEvent().Add(this, [this](const std::string&) { AfterFullscreenAd(); });
    // A banner asked for before the provider existed is shown now.
    if (wanted_ && !coveredByFullscreen_) provider->ShowBanner();
}

void MediatedBannerMechanism::Unbind() {
    if (IAdsProvider* provider = Provider()) {
        provider->BannerShowEvent().Remove(shown_);
        provider->BannerHideEvent().Remove(hidden_);
        provider->BannerIsNotShownEvent().Remove(notShown_);
        provider->EndOfAdEvent().Remove(endOfAd_);
        provider->AdFailEvent().Remove(adFail_);
        provider->VideoSuccessEvent().Remove(videoEnd_);
        provider->VideoCanceledEvent().Remove(videoCancel_);
        provider->VideoFailEvent().Remove(videoFail_);
    }
    provider_ = nullptr;
    providerAlive_ = engine::ObjectRef();
}

void MediatedBannerMechanism::ShowBanner() {
    wanted_ = true;
    if (coveredByFullscreen_) return;
    if (IAdsProvider* provider = Provider()) provider->ShowBanner();
}

void MediatedBannerMechanism::HideBanner(bool userAction) {
    if (userAction) wanted_ = false;
    if (IAdsProvider* provider = Provider()) provider->HideBanner();
}

void MediatedBannerMechanism::FullscreenAdShowed() {
    coveredByFullscreen_ = true;
    if (IAdsProvider* provider = Provider()) provider->HideBanner();
}

void MediatedBannerMechanism::AfterFullscreenAd() {
    if (!coveredByFullscreen_) return;
    coveredByFullscreen_ = false;
    // A banner the user hid stays hidden; only ShowBanner brings it back.
    if (!wanted_) return;
    if (IAdsProvider* provider = Provider()) provider->ShowBanner();
}

void MediatedBannerMechanism::OnDestroyed() { Unbind(); }

// ---- Factory ------------------------------------------------------------------------------------

AdMechanismFactory::InterstitialMaker& AdMechanismFactory::Interstitial() {
    static InterstitialMaker maker = [](engine::SceneObject& object) -> IInterstitialMechanism* {
        return object.AddComponent<MediatedInterstitialMechanism>();
    };
    return maker;
}

AdMechanismFactory::RewardedMaker& AdMechanismFactory::Rewarded() {
    static RewardedMaker maker = [](engine::SceneObject& object) -> IRewardedMechanism* {
        return object.AddComponent<MediatedRewardedMechanism>();
    };
    return maker;
}

AdMechanismFactory::BannerMaker& AdMechanismFactory::Banner() {
    static BannerMaker maker = [](engine::SceneObject& object) -> IBannerMechanism* {
        return object.AddComponent<MediatedBannerMechanism>();
    };
    return maker;
}

void AdMechanismFactory::Reset() {
    Interstitial() = [](engine::SceneObject& object) -> IInterstitialMechanism* {
        return object.AddComponent<MediatedInterstitialMechanism>();
    };
    Rewarded() = [](engine::SceneObject& object) -> IRewardedMechanism* {
        return object.AddComponent<MediatedRewardedMechanism>();
    };
    Banner() = [](engine::SceneObject& object) -> IBannerMechanism* {
        return object.AddComponent<MediatedBannerMechanism>();
    };
}

}  // namespace Vandrel::Lumbra
