/*
 * Splits mediated ads into operations that start work and events that report how it went. The show
 * calls return nothing, so a caller subscribes first and learns the outcome from the events.
 * InterstitialMechanism listens to the close, click, display and fail events of an interstitial
 * and asks for readiness before it shows one.
 */
#pragma once
// IAdsProvider: how the ad mechanisms reach mediated ads. The one implementation is the
// mediation adapter (IronSourceProvider). All events are raised on the main thread.

#include <string>

#include "engine/core/Event.h"

namespace Vandrel::Lumbra {

class IAdsProvider {
public:
    virtual ~IAdsProvider() = default;

    // Events, in slot order.
    virtual engine::Event<>& AdFailEvent() = 0;
    // An interstitial was closed; IronSourceProvider raises it at most once per show.
    virtual engine::Event<>& EndOfAdEvent() = 0;
    virtual engine::Event<>& InterstitialCachedSuccessfulEvent() = 0;
    virtual engine::Event<>& InterstitialCachedFailEvent() = 0;
    virtual engine::Event<const std::string&>& InterstitialDisplayEvent() = 0;
    virtual engine::Event<>& InterstitialClickedEvent() = 0;
    virtual engine::Event<>& GetInterstitialRequestEvent() = 0;
    virtual engine::Event<>& VideoCachedSuccessfulEvent() = 0;
    virtual engine::Event<>& VideoCachedFailEvent() = 0;
    virtual engine::Event<const std::string&>& VideoDisplayEvent() = 0;
    virtual engine::Event<>& VideoSuccessEvent() = 0;
    // Carries the placement of the last video request, also when no video was available to show.
    virtual engine::Event<const std::string&>& VideoFailEvent() = 0;
    virtual engine::Event<>& VideoCanceledEvent() = 0;
    virtual engine::Event<>& VideoClickEvent() = 0;
    virtual engine::Event<>& GetVideoRequestEvent() = 0;
    virtual engine::Event<>& BannerShowEvent() = 0;
    virtual engine::Event<>& BannerHideEvent() = 0;
    virtual engine::Event<>& BannerIsNotShownEvent() = 0;
    // IronSourceProvider passes the mediation name here, not a placement.
    virtual engine::Event<const std::string&>& ClickOnBannerEvent() = 0;

    // Operations.
    virtual void Initialize(bool autoInterstitialCaching) = 0;
    virtual void SetConsent(bool hasConsent) = 0;
    virtual void StartCachingInterstitial() = 0;
    virtual bool IsInterstitialReady(const std::string& placement) = 0;
    virtual void ShowAdWithLocation(const std::string& placement) = 0;
    virtual bool IsVideoAvailable(const std::string& placement) = 0;
    virtual bool IsVideoShowed() = 0;
    virtual void ShowVideo(const std::string& placement) = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
};

}  // namespace Vandrel::Lumbra
