#pragma once
// The rewarded unit: RewardedController turns ready creatives of its placement queues into
// Rewarded ads and dispatches the native rewarded view's events to them by id; a Rewarded
// shows in com.vandrel.crosspromotion.WebViewRewarded and, one frame after the view closed, is
// destroyed, holds the close's reward flag in GrantReward, and raises HiddenWithResult and
// Hidden, in that order.
//
// A creative whose view reports that it could not show moves its placement's queue on, so the
// next request offers the next app instead of the same failing creative again.

#include <memory>
#include <string>

#include "engine/routines/Routine.h"
#include "publisher/crosspromo/FullScreenAd.h"
#include "publisher/crosspromo/FullScreenAdController.h"

namespace Mirelo::CrossPromo {

class Rewarded final : public FullScreenAd, public IRewardedAd {
public:
    static constexpr const char* ViewClassName = "com.vandrel.crosspromotion.WebViewRewarded";
    static constexpr const char* EventLabel = "rewarded";

    using FullScreenAd::FullScreenAd;

    void Hide() override { HideWithResult(false); }
    // Closes the ad locally with this reward flag through the hide routine HideDelayed; nothing
    // is sent to the native view.
    void HideWithResult(bool grantReward);
    void OnAdExecuted(bool success) override;

    bool GrantReward() const override { return grantReward_; }
    engine::SyncEvent<bool> HiddenWithResult;

protected:
    AdUnit Unit() const override { return AdUnit::Rewarded; }
    const char* JavaClassName() const override { return ViewClassName; }
    const char* ShowMethodName() const override { return "ShowRewarded"; }
    const char* Label() const override { return EventLabel; }
    AndroidCallbackHandler::Callback EventCallback() const override;

private:
    // The hide routine: one frame on, the ad is destroyed, holds the flag in GrantReward, and
    // raises HiddenWithResult and Hidden.
    engine::Routine HideDelayed(bool grantReward);
    void FinishHide(bool grantReward);

    std::atomic<bool> grantReward_{false};
};

class RewardedController final : public FullScreenAdController<Rewarded> {
public:
    using FullScreenAdController::FullScreenAdController;

    void Initialize() override;
    void Deinitialize() override;
    AdUnit SupportedAdUnit() const override { return AdUnit::Rewarded; }
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

    // The view's close with its reward flag: the ad's HideWithResult, and the id leaves the
    // active ads.
    void OnAdHidden(const std::string& adId, bool grantReward);
};

}  // namespace Mirelo::CrossPromo
