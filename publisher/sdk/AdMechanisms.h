#pragma once
// The three ad mechanisms behind the SDK facade.
//
// Sections:
//   1. IInterstitialMechanism, IRewardedMechanism, IBannerMechanism: what the facade calls and
//      which events it binds
//   2. AdMechanismFactory: which components the facade makes
//
// The mechanisms (InterstitialMechanism, RewardedMechanism, BannerMechanism) interleave the
// publisher's cross-promotion ads with mediated ads; a test may install other makers.

#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace Vandrel::Lumbra {

class IAdsProvider;

// ---- 1. Interfaces ------------------------------------------------------------------------------

// Where a shown full-screen ad came from.
enum class AdOrigin { None, Mediated, CrossPromotion };
// "none", "mediated", "cross-promotion".
const char* AdOriginName(AdOrigin origin);

// The origins of the full-screen ads a mechanism has shown: the last one and how many of each.
struct AdOriginTally {
    AdOrigin last = AdOrigin::None;
    int mediated = 0;
    int crossPromotion = 0;

    void Count(AdOrigin origin) {
        last = origin;
        if (origin == AdOrigin::Mediated) ++mediated;
        if (origin == AdOrigin::CrossPromotion) ++crossPromotion;
    }
};

class IInterstitialMechanism {
public:
    virtual ~IInterstitialMechanism() = default;
    virtual void Initialize() = 0;
    virtual void SetAdsProvider(IAdsProvider* provider) = 0;
    virtual bool IsInterstitialReady(const std::string& placement) = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;

    // Counted as each interstitial shows.
    AdOriginTally shownOrigins;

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

    // Counted as each video shows.
    AdOriginTally shownOrigins;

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

    // Raised when a cross-promotion banner shows (the facade raises BannerDisplayEvent from it).
    engine::Event<> BannerShown;
    // A second name for the same event: what is added or removed through it is on BannerShown.
    engine::Event<>& BannerShowedEvent() { return BannerShown; }
};

// ---- 2. AdMechanismFactory ----------------------------------------------------------------------

// Adds the mechanism components to the scene objects the facade made for them.
struct AdMechanismFactory {
    using InterstitialMaker = std::function<IInterstitialMechanism*(engine::SceneObject&)>;
    using RewardedMaker = std::function<IRewardedMechanism*(engine::SceneObject&)>;
    using BannerMaker = std::function<IBannerMechanism*(engine::SceneObject&)>;

    static InterstitialMaker& Interstitial();
    static RewardedMaker& Rewarded();
    static BannerMaker& Banner();
    // Puts the default makers back.
    static void Reset();
};

}  // namespace Vandrel::Lumbra
