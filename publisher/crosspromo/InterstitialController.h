#pragma once
// The interstitial unit: InterstitialController turns ready creatives of its placement queues
// into Interstitial ads and dispatches the native interstitial view's events to them by id;
// an Interstitial shows in com.vandrel.crosspromotion.WebViewInterstitial and, one frame after
// the view closed, raises Hidden and is destroyed right after its Hidden handlers.

#include <memory>
#include <string>

#include "engine/routines/Routine.h"
#include "publisher/crosspromo/FullScreenAd.h"
#include "publisher/crosspromo/FullScreenAdController.h"

namespace Mirelo::CrossPromo {

class Interstitial final : public FullScreenAd {
public:
    static constexpr const char* ViewClassName = "com.vandrel.crosspromotion.WebViewInterstitial";
    static constexpr const char* EventLabel = "interstitial";

    using FullScreenAd::FullScreenAd;

    // Closes the ad locally through the hide routine HideDelayed. Nothing is sent to the native
    // view.
    void Hide() override;

protected:
    AdUnit Unit() const override { return AdUnit::Interstitial; }
    const char* JavaClassName() const override { return ViewClassName; }
    const char* ShowMethodName() const override { return "ShowInterstitial"; }
    const char* Label() const override { return EventLabel; }
    AndroidCallbackHandler::Callback EventCallback() const override;

private:
    // The hide routine: one frame on, Hidden, and the ad is destroyed right after its handlers.
    engine::Routine HideDelayed();
    void FinishHide();
};

class InterstitialController final : public FullScreenAdController<Interstitial> {
public:
    using FullScreenAdController::FullScreenAdController;

    void Initialize() override;
    void Deinitialize() override;
    AdUnit SupportedAdUnit() const override { return AdUnit::Interstitial; }
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

    // The view's close: the ad's Hide, and the id leaves the active ads.
    void OnAdHidden(const std::string& adId);
};

}  // namespace Mirelo::CrossPromo
