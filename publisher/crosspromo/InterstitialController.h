#pragma once
// The interstitial unit: InterstitialController turns ready creatives of its placement queues
// into Interstitial ads and dispatches the native interstitial view's events to them by id;
// an Interstitial shows in com.vandrel.crosspromotion.WebViewInterstitial and, one frame after
// the view closed, raises Hidden and is destroyed right after its Hidden handlers.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "publisher/crosspromo/AdUnitControllerBase.h"
#include "publisher/crosspromo/FullScreenAd.h"

namespace Mirelo::CrossPromo {

class Interstitial final : public FullScreenAd {
public:
    static constexpr const char* ViewClassName = "com.vandrel.crosspromotion.WebViewInterstitial";

    using FullScreenAd::FullScreenAd;

    // Closes the ad locally: one frame later Hidden, then the ad is destroyed. Nothing is sent
    // to the native view.
    void Hide() override;

protected:
    AdUnit Unit() const override { return AdUnit::Interstitial; }
    const char* JavaClassName() const override { return ViewClassName; }
    const char* ShowMethodName() const override { return "ShowInterstitial"; }
    const char* Label() const override { return "interstitial"; }
    AndroidCallbackHandler::Callback EventCallback() const override;
};

class InterstitialController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;

    void Initialize() override;
    void Deinitialize() override;
    AdUnit SupportedAdUnit() const override { return AdUnit::Interstitial; }
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

    std::shared_ptr<Interstitial> FindActiveAd(const std::string& id) const;
    std::size_t ActiveAdCount() const;

private:
    mutable std::mutex activeAdsMutex_;
    std::map<std::string, std::shared_ptr<Interstitial>> activeAds;
};

}  // namespace Mirelo::CrossPromo
