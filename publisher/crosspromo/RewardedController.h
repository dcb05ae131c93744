#pragma once
// The rewarded unit: RewardedController turns ready creatives of its placement queues into
// Rewarded ads and dispatches the native rewarded view's events to them by id; a Rewarded
// shows in com.vandrel.crosspromotion.WebViewRewarded and, one frame after the view closed, is
// destroyed, holds the close's reward flag in GrantReward, and raises HiddenWithResult and
// Hidden, in that order.
//
// A creative whose view reports that it could not show moves its placement's queue on, so the
// next request offers the next app instead of the same failing creative again.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "publisher/crosspromo/AdUnitControllerBase.h"
#include "publisher/crosspromo/FullScreenAd.h"

namespace Mirelo::CrossPromo {

class Rewarded final : public FullScreenAd, public IRewardedAd {
public:
    static constexpr const char* ViewClassName = "com.vandrel.crosspromotion.WebViewRewarded";

    using FullScreenAd::FullScreenAd;

    void Hide() override { HideWithResult(false); }
    // Closes the ad locally with this reward flag; nothing is sent to the native view.
    void HideWithResult(bool grantReward);
    void OnAdExecuted(bool success) override;

    bool GrantReward() const override { return grantReward_; }
    engine::SyncEvent<bool> HiddenWithResult;

protected:
    AdUnit Unit() const override { return AdUnit::Rewarded; }
    const char* JavaClassName() const override { return ViewClassName; }
    const char* ShowMethodName() const override { return "ShowRewarded"; }
    const char* Label() const override { return "rewarded"; }
    AndroidCallbackHandler::Callback EventCallback() const override;

private:
    std::atomic<bool> grantReward_{false};
};

class RewardedController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;

    void Initialize() override;
    void Deinitialize() override;
    AdUnit SupportedAdUnit() const override { return AdUnit::Rewarded; }
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

    std::shared_ptr<Rewarded> FindActiveAd(const std::string& id) const;
    std::size_t ActiveAdCount() const;

private:
    mutable std::mutex activeAdsMutex_;
    std::map<std::string, std::shared_ptr<Rewarded>> activeAds;
};

}  // namespace Mirelo::CrossPromo
