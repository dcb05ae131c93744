/*
 * Decides at each show whether the slot goes to a cross-promotion ad or to the provider, and keeps
 * the outcome in a few shared flags. ShowBanner picks by count and interval, and OnFrame repeats a
 * hide and a show once the refresh time has passed. bannerShouldBeShowed holds the game's wish and
 * survives the hides made for full-screen ads and More Games, so the methods that run afterwards
 * know whether to show again. A mediated banner needs a live provider from SetAdsProvider; until
 * there is one, QueueBanner waits for it.
 */
#include "publisher/sdk/BannerMechanism.h"

#include <string>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/types/Types.h"
#include "publisher/sdk/CrossPromoAds.h"
#include "publisher/sdk/IAdsProvider.h"
#include "publisher/sdk/LBSDK.h"

ENGINE_REGISTER(Vandrel::Lumbra::BannerMechanism, engine::Component);

namespace Vandrel::Lumbra {

namespace {

float Now() { return engine::Time::realtimeSinceStartup(); }

}  // namespace

// Failures and cancels are hooked as well as normal ends: any ending has to clear
// interstitialOnScreen, or ShowBanner would keep refusing.
void BannerMechanism::OnCreate() {
    instance_ = engine::Ref<BannerMechanism>(this);
    afterInterstitialClose_ = LBSDK::InterstitialCloseEvent.Add(this, [this] { AfterFullscreenAd(); });
    afterInterstitialFail_ = LBSDK::InterstitialFailEvent.Add(this, [this] { AfterFullscreenAd(); });
    afterVideoCancel_ = LBSDK::VideoCancelEvent.Add(this, [this] { AfterFullscreenAd(); });
    afterVideoFail_ = LBSDK::VideoFailEvent.Add(this, [this] { AfterFullscreenAd(); });
    afterVideoSuccess_ = LBSDK::VideoSuccessEvent.Add(this, [this] { AfterFullscreenAd(); });
}

void BannerMechanism::OnDestroyed() {
    LBSDK::InterstitialCloseEvent.Remove(afterInterstitialClose_);
    LBSDK::InterstitialFailEvent.Remove(afterInterstitialFail_);
    LBSDK::VideoCancelEvent.Remove(afterVideoCancel_);
    LBSDK::VideoFailEvent.Remove(afterVideoFail_);
    LBSDK::VideoSuccessEvent.Remove(afterVideoSuccess_);
    if (IAdsProvider* provider = Provider()) provider->BannerShowEvent().Remove(catchBanner_);
    if (currentlyDisplayedCrossPromoBanner) {
        currentlyDisplayedCrossPromoBanner->RemoveShown(cpShown_);
        currentlyDisplayedCrossPromoBanner->Destroy();
        currentlyDisplayedCrossPromoBanner.reset();
    }
    // Only the current instance clears the reference, so a mechanism that has taken its place
    // stays reachable.
    if (instance_.Get() == this) instance_ = engine::Ref<BannerMechanism>();
}

void BannerMechanism::SetAdsProvider(IAdsProvider* provider) {
    // The old provider has to be read before provider_ changes, since the token belongs to its
    // event.
    if (IAdsProvider* previous = Provider()) previous->BannerShowEvent().Remove(catchBanner_);
    catchBanner_ = {};
    provider_ = provider;
    // Liveness is followed through the engine object behind the interface, so Provider() gives
    // null once that object is gone instead of a dangling pointer.
    providerAlive_ = engine::ObjectRef(dynamic_cast<engine::Object*>(provider));
    if (provider) catchBanner_ = provider->BannerShowEvent().Add(this, [this] { CatchBanner(); });
}

void BannerMechanism::CatchBanner() {
    if (!quentaOnScreen) return;
    if (IAdsProvider* provider = Provider()) provider->HideBanner();
}

// ---- Remote values ------------------------------------------------------------------------------

void BannerMechanism::ReadRefreshTime() {
    const std::string text = CrossPromoAds::GetParameter("BannerRefreshTime");
    if (text.empty()) {
        refreshTimer = DefaultRefreshSeconds;
        return;
    }
    auto seconds = CrossPromoAds::ParseFloat(text);
    // Bad text keeps an earlier positive time: after "45", "abc" leaves 45, while an empty value
    // or "0" gives 20.
    if (!seconds) {
        engine::Debug::LogWarning("quenta banner time refresh parse error: '" + text + "' is not a number");
        if (refreshTimer <= 0.0f) refreshTimer = DefaultRefreshSeconds;
        return;
    }
    refreshTimer = *seconds == 0.0f ? DefaultRefreshSeconds : *seconds;
}

void BannerMechanism::ReadInterval() {
    const std::string text = CrossPromoAds::GetParameter("QuentaBannerInterval");
    if (text.empty()) {
        interval = 0;
        return;
    }
    auto parsed = CrossPromoAds::ParseInt(text);
    if (!parsed) engine::Debug::LogWarning("banner config parse error: '" + text + "' is not a whole number");
    // Unlike the refresh time, bad text does not keep the earlier value. It gives 0, which turns
    // off both the cross-promotion turns and the timed refresh.
    interval = parsed.value_or(0);
}

// ---- Show and hide ------------------------------------------------------------------------------

void BannerMechanism::ShowBanner() {
    if (!LBSDK::initializationComplete) return;
    if (bannerOnScreen || interstitialOnScreen || moreGamesOnScreen) return;
    // HideBanner(true) clears bannerShouldBeShowed, so the wish is set after this call.
    HideBanner(true);
    bannerShouldBeShowed = true;
    ReadRefreshTime();
    timerRunning = true;
    timer = Now();
    ReadInterval();
    IAdsProvider* provider = Provider();
    // With an interval of 3, counts 0, 3 and 6 are cross-promotion turns and the shows between
    // them are mediated. Testing the interval first keeps the modulo from dividing by zero.
    if (interval > 0 && count % interval == 0) {
        quentaOnScreen = true;
        if (!currentlyDisplayedCrossPromoBanner) {
            currentlyDisplayedCrossPromoBanner = CrossPromoAds::GetAd(Mirelo::CrossPromo::AdUnit::Banner);
        }
        if (currentlyDisplayedCrossPromoBanner) {
            // The ad is shared and may outlive this component, so the handler checks the reference
            // before it touches BannerShown.
            engine::ObjectRef self(this);
            cpShown_ = currentlyDisplayedCrossPromoBanner->AddShown([this, self] {
                if (self) BannerShown.Invoke();
            });
            // The local copy keeps the ad alive through Show() even if a handler called from there
            // resets the member.
            std::shared_ptr<Mirelo::CrossPromo::IAd> banner = currentlyDisplayedCrossPromoBanner;
            banner->Show();
        }
        if (provider) provider->HideBanner();
        bannerOnScreen = true;
        count += 1;
        return;
    }
    if (provider) {
        provider->ShowBanner();
        bannerOnScreen = true;
        count += 1;
        return;
    }
    // The flag allows one waiting routine at a time, however often the game asks.
    if (!bannerQueued) {
        bannerQueued = true;
        StartRoutine(QueueBanner());
    }
}

engine::Routine BannerMechanism::QueueBanner() {
    while (true) {
        co_await engine::RealSeconds{1.0f};
        IAdsProvider* provider = Provider();
        if (!provider) continue;
        // Lowered before the check below, so a show dropped there leaves a later ShowBanner free
        // to queue again.
        bannerQueued = false;
        // The game may have hidden the banner, or a full-screen ad come up, while it waited.
        if (!bannerShouldBeShowed || bannerOnScreen || interstitialOnScreen || moreGamesOnScreen) co_return;
        provider->ShowBanner();
        bannerOnScreen = true;
        count += 1;
        co_return;
    }
}

void BannerMechanism::HideBanner(bool userAction) {
    // Has to run before quentaOnScreen is cleared, as only cross-promotion time counts. With a 20
    // second refresh, a turn of 12 seconds leaves the ad hidden but kept; a second one makes 24,
    // so the ad is destroyed and the total restarts at 0.
    if (quentaOnScreen) quentaBannerTime += Now() - timer;
    if (userAction) bannerShouldBeShowed = false;
    bannerOnScreen = false;
    quentaOnScreen = false;
    timerRunning = false;
    if (currentlyDisplayedCrossPromoBanner) {
        currentlyDisplayedCrossPromoBanner->RemoveShown(cpShown_);
        cpShown_ = 0;
        if (quentaBannerTime > refreshTimer) {
            // The ad leaves the member before Destroy, so anything Destroy calls back into finds
            // the slot already empty.
            std::shared_ptr<Mirelo::CrossPromo::IAd> banner = std::move(currentlyDisplayedCrossPromoBanner);
            currentlyDisplayedCrossPromoBanner.reset();
            quentaBannerTime = 0.0f;
            banner->Destroy();
        } else {
            currentlyDisplayedCrossPromoBanner->Hide();
        }
    }
    if (IAdsProvider* provider = Provider()) provider->HideBanner();
}

void BannerMechanism::OnFrame() {
    if (!timerRunning || !(refreshTimer < Now() - timer)) return;
    if (interval == 0) return;
    // ShowBanner returns at once while bannerOnScreen is set, so the hide has to come first.
    HideBanner(false);
    ShowBanner();
}

// ---- Full-screen ads and More Games -------------------------------------------------------------

void BannerMechanism::FullscreenAdShowed() {
    interstitialOnScreen = true;
    if (bannerOnScreen) HideBanner(false);
}

void BannerMechanism::AfterFullscreenAd() {
    interstitialOnScreen = false;
    // If More Games is still up, ShowBanner refuses and the wish stays set, so AfterMoreGames
    // brings the banner back. The same holds the other way round.
    if (bannerShouldBeShowed && !bannerOnScreen) ShowBanner();
}

void BannerMechanism::MoreGamesShowed() {
    moreGamesOnScreen = true;
    if (bannerOnScreen) HideBanner(false);
}

void BannerMechanism::AfterMoreGames() {
    moreGamesOnScreen = false;
    if (bannerShouldBeShowed && !bannerOnScreen) ShowBanner();
}

}  // namespace Vandrel::Lumbra
