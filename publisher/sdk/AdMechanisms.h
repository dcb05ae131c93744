#pragma once
// The three ad mechanisms behind the SDK facade, and their mediated-only forms.
//
// Sections:
//   1. IInterstitialMechanism, IRewardedMechanism, IBannerMechanism: what the facade calls and
//      which events it binds
//   2. MediatedInterstitialMechanism, MediatedRewardedMechanism, MediatedBannerMechanism:
//      mediated ads only, straight through the ads provider
//   3. AdMechanismFactory: which components the facade makes
//
// A mechanism that interleaves the publisher's cross-promotion ads with mediated ads derives
// from the same interface and is installed through AdMechanismFactory; the facade never sees
// the difference. The mediated-only forms report a show that cannot be served at the end of
// the frame, never inside the request.

#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace Vandrel::Lumbra {

class IAdsProvider;

// ---- 1. Interfaces ------------------------------------------------------------------------------

class IInterstitialMechanism {
public:
    virtual ~IInterstitialMechanism() = default;
    virtual void Initialize() = 0;
    virtual void SetAdsProvider(IAdsProvider* provider) = 0;
    virtual bool IsInterstitialReady(const std::string& placement) = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;

    engine::Event<> InterstitialCloseEvent;
    engine::Event<const std::string&> InterstitialDisplayEvent;
    engine::Event<> InterstitialClickEvent;
    engine::Event<> InterstitialFailEvent;
};

class IRewardedMechanism {
public:
    virtual ~IRewardedMechanism() = default;
    virtual void Initialize() = 0;
    virtual void SetAdsProvider(IAdsProvider* provider) = 0;
    // `withCP`: a loaded cross-promotion video counts even when its check is switched off.
    virtual bool IsRewardedReady(const std::string& placement, bool withCP) = 0;
    virtual void ShowRewarded(const std::string& placement) = 0;
    virtual bool IsRewardedShowed() = 0;

    engine::Event<> VideoCachedSuccessfulEvent;
    engine::Event<> VideoCanceledEvent;
    engine::Event<> VideoClickEvent;
    engine::Event<> VideoSuccessEvent;
    engine::Event<const std::string&> VideoFailEvent;
    engine::Event<const std::string&> VideoDisplayEvent;
};

class IBannerMechanism {
public:
    virtual ~IBannerMechanism() = default;
    virtual void SetAdsProvider(IAdsProvider* provider) = 0;
    virtual void ShowBanner() = 0;
    // `userAction`: the banner stays hidden until the next ShowBanner.
    virtual void HideBanner(bool userAction) = 0;
    // A full-screen ad is about to show: the banner goes away until it ends.
    virtual void FullscreenAdShowed() = 0;
    virtual void MoreGamesShowed() = 0;
    virtual void AfterMoreGames() = 0;
    // True while the banner is on screen.
    virtual bool IsBannerVisible() const = 0;

    engine::Event<> BannerShown;
};

// ---- 2. Mediated-only mechanisms ----------------------------------------------------------------

class MediatedInterstitialMechanism : public engine::Component, public IInterstitialMechanism {
public:
    void Initialize() override {}
    void SetAdsProvider(IAdsProvider* provider) override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowInterstitial(const std::string& placement) override;
    void OnDestroyed() override;

private:
    engine::Routine FailAtEndOfFrame();
    void Unbind();

    IAdsProvider* Provider() const { return providerAlive_ ? provider_ : nullptr; }

    IAdsProvider* provider_ = nullptr;
    engine::ObjectRef providerAlive_;
    engine::Subscription display_, close_, fail_, click_;
};

class MediatedRewardedMechanism : public engine::Component, public IRewardedMechanism {
public:
    void Initialize() override {}
    void SetAdsProvider(IAdsProvider* provider) override;
    bool IsRewardedReady(const std::string& placement, bool withCP) override;
    void ShowRewarded(const std::string& placement) override;
    bool IsRewardedShowed() override;
    void OnDestroyed() override;

private:
    engine::Routine FailAtEndOfFrame(std::string placement);
    void Unbind();

    IAdsProvider* Provider() const { return providerAlive_ ? provider_ : nullptr; }

    IAdsProvider* provider_ = nullptr;
    engine::ObjectRef providerAlive_;
    engine::Subscription cached_, canceled_, click_, success_, fail_, display_;
};

// Shows the mediated banner while it is wanted and no full-screen ad covers the screen.
class MediatedBannerMechanism : public engine::Component, public IBannerMechanism {
public:
    void SetAdsProvider(IAdsProvider* provider) override;
    void ShowBanner() override;
    void HideBanner(bool userAction) override;
    void FullscreenAdShowed() override;
    void MoreGamesShowed() override { FullscreenAdShowed(); }
    void AfterMoreGames() override { AfterFullscreenAd(); }
    bool IsBannerVisible() const override { return visible_; }
    void OnDestroyed() override;

    bool isWanted() const { return wanted_; }

private:
    void AfterFullscreenAd();
    void Unbind();

    IAdsProvider* Provider() const { return providerAlive_ ? provider_ : nullptr; }

    IAdsProvider* provider_ = nullptr;
    engine::ObjectRef providerAlive_;
    bool wanted_ = false;
    bool coveredByFullscreen_ = false;
    bool visible_ = false;
    engine::Subscription shown_, hidden_, notShown_, endOfAd_, adFail_, videoEnd_, videoCancel_, videoFail_;
};

// ---- 3. AdMechanismFactory ----------------------------------------------------------------------

// Adds the mechanism components to the scene objects the facade made for them. The defaults
// make the mediated-only forms; an interleaving mechanism replaces its entry at start-up.
struct AdMechanismFactory {
    using InterstitialMaker = std::function<IInterstitialMechanism*(engine::SceneObject&)>;
    using RewardedMaker = std::function<IRewardedMechanism*(engine::SceneObject&)>;
    using BannerMaker = std::function<IBannerMechanism*(engine::SceneObject&)>;

    static InterstitialMaker& Interstitial();
    static RewardedMaker& Rewarded();
    static BannerMaker& Banner();
    // Puts the mediated-only makers back.
    static void Reset();
};

}  // namespace Vandrel::Lumbra
