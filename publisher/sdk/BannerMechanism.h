#pragma once
// BannerMechanism: keeps one banner slot at the bottom of the screen filled while the game
// wants a banner: mostly with the adapter's mediated banner and, every "QuentaBannerInterval"
// shows, with one of the publisher's cross-promotion banners. It refreshes the slot every
// "BannerRefreshTime" seconds (when an interval is set), steps aside while a full-screen ad or
// More Games is up and comes back afterwards, and waits for the adapter when the game asks
// too early.
//
// A cross-promotion banner object is kept across turns (hidden in between) until it has been
// on screen longer than the refresh period in total; then a fresh one is asked for. A show
// queued for the adapter checks, once the adapter is there, that the banner is still wanted
// and nothing covers the screen. Main thread only.

#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "publisher/crosspromo/CrossPromoContracts.h"
#include "publisher/sdk/AdMechanisms.h"

namespace Vandrel::Lumbra {

class BannerMechanism : public engine::Component, public IBannerMechanism {
public:
    static constexpr float DefaultRefreshSeconds = 20.0f;

    static BannerMechanism* instance() { return instance_.Get(); }
    static bool BannerOnScreen() { return instance_ && instance_->bannerOnScreen; }

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroyed() override;

    void SetAdsProvider(IAdsProvider* provider) override;
    void ShowBanner() override;
    void HideBanner(bool userAction) override;
    void FullscreenAdShowed() override;
    void AfterFullscreenAd();
    void MoreGamesShowed() override;
    void AfterMoreGames() override;
    bool IsBannerVisible() const override { return bannerOnScreen; }
    // A mediated banner that reports itself shown during a cross-promotion turn goes again.
    void CatchBanner();

    bool bannerOnScreen = false;
    bool bannerShouldBeShowed = false;
    int count = 0;
    int interval = 0;
    float timer = 0.0f;
    float refreshTimer = 0.0f;
    bool timerRunning = false;
    float quentaBannerTime = 0.0f;
    bool quentaOnScreen = false;
    bool interstitialOnScreen = false;
    bool moreGamesOnScreen = false;
    bool bannerQueued = false;
    std::shared_ptr<Mirelo::CrossPromo::IAd> currentlyDisplayedCrossPromoBanner;

private:
    void ReadRefreshTime();
    void ReadInterval();
    engine::Routine QueueBanner();
    IAdsProvider* Provider() const { return providerAlive_ ? provider_ : nullptr; }

    static inline engine::Ref<BannerMechanism> instance_;

    IAdsProvider* provider_ = nullptr;
    engine::ObjectRef providerAlive_;
    engine::Subscription catchBanner_;
    Mirelo::CrossPromo::IAd::Token cpShown_ = 0;
    engine::Subscription afterInterstitialClose_, afterInterstitialFail_, afterVideoCancel_, afterVideoFail_,
        afterVideoSuccess_;
};

}  // namespace Vandrel::Lumbra
