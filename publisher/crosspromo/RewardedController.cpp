/*
 * Creates rewarded ads from the placement queues and routes the native view's events back to them.
 * The view calls a static function, which finds the controller through a process-wide pointer that
 * Initialize sets and Deinitialize clears. A close ends in FinishHide, which records the reward
 * flag and then raises the events.
 */
#include "publisher/crosspromo/RewardedController.h"

#include <atomic>

#include "publisher/core/logging/Log.h"
#include "publisher/crosspromo/BannerController.h"
#include "publisher/crosspromo/CrossPromoService.h"

namespace Mirelo::CrossPromo {

namespace {

// Does not own the controller, so Deinitialize must run before the controller is destroyed.
std::atomic<RewardedController*> activeController{nullptr};

// The initializer runs with the file's other statics, which registers the ad type without a call
// from elsewhere.
const bool registered = [] {
    CrossPromoService::RegisterAdType(typeid(Rewarded), AdUnit::Rewarded);
    return true;
}();

}  // namespace

// Naming `registered` has no effect beyond marking it as used.
AndroidCallbackHandler::Callback Rewarded::EventCallback() const {
    (void)registered;
    return &RewardedController::HandleAdEvent;
}

// The routine and the callback both end in FinishHide with the same flag, and both hold the ad
// only weakly.
void Rewarded::HideWithResult(bool grantReward) {
    std::weak_ptr<CrossPromoAdView> weak = weak_from_this();
    StartHideRoutine(HideDelayed(grantReward), [weak, grantReward] {
        if (auto self = weak.lock()) static_cast<Rewarded&>(*self).FinishHide(grantReward);
    });
}

engine::Routine Rewarded::HideDelayed(bool grantReward) {
    // The ad may be dropped meanwhile: only the weak handle crosses the wait.
    std::weak_ptr<CrossPromoAdView> weak = weak_from_this();
    co_await engine::NextFrame{};
    // If the ad is gone after the frame, no event is raised.
    if (auto self = weak.lock()) static_cast<Rewarded&>(*self).FinishHide(grantReward);
}

// The fields are set before the events, so a handler that reads GrantReward already gets this
// close's value.
void Rewarded::FinishHide(bool grantReward) {
    isDestroyed_ = true;
    grantReward_ = grantReward;
    HiddenWithResult.Invoke(grantReward);
    Hidden.Invoke();
}

void Rewarded::OnAdExecuted(bool success) {
    if (!success) {
        // The same creative would fail again: the placement offers its next app.
        if (CrossPromoService* service = CrossPromoService::Running()) {
            // Skipped when no service is running; the base class still learns of the failure
            // below.
            service->GetAdUnitController(AdUnit::Rewarded).AdvanceQueue(currentlyDisplayedAdInfo().placementIdentifier);
        }
    }
    FullScreenAd::OnAdExecuted(success);
}

void RewardedController::Initialize() { activeController.store(this); }

// Clears the pointer only if it still names this controller. If A and then B were initialized,
// shutting down A leaves B in place. The local copy is needed because a failed exchange overwrites
// its expected value.
void RewardedController::Deinitialize() {
    RewardedController* self = this;
    activeController.compare_exchange_strong(self, nullptr);
}

// Returns null when the unit is not available, the placement has no queue, or no element is ready.
std::shared_ptr<IAd> RewardedController::GetAdForPlacement(const std::string& placement) {
    if (!IsAvailable()) return nullptr;
    Log::Info("Rewarded placement " + placement);
    auto queue = QueueFor(placement);
    if (!queue) {
        Log::InfoFormat("[CP] No waterfall queue for {0}", placement);
        return nullptr;
    }
    Log::InfoFormat("[CP] queue size for {0} is {1}", placement, queue->queue().size());
    std::shared_ptr<AdData> entry = queue->GetNextReadyQueueElement(true, true);
    if (!entry) {
        Log::InfoFormat("[CP] GetNextReadyQueueElement returned null, placement = {0}", placement);
        return nullptr;
    }
    return MakeActiveAd(*entry, placement);
}

void RewardedController::OnAdHidden(const std::string& adId, bool grantReward) {
    CloseActiveAd(adId, [grantReward](Rewarded& ad) { ad.HideWithResult(grantReward); });
}

// The data text is a boolean whose meaning depends on the event: the reward for a close, which has
// two accepted names, and success for "shown".
void RewardedController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
    RewardedController* controller = activeController.load();
    if (!controller) {
        Log::Error("[CP] Rewarded event received, but the controller is not set!");
        return;
    }
    if (eventId == "click") {
        controller->OnAdClicked(adId);
    } else if (eventId == "OnAdHidden" || eventId == "hidden") {
        controller->OnAdHidden(adId, ParseBooleanText(data));
    } else if (eventId == "shown") {
        controller->OnAdExecuted(adId, ParseBooleanText(data));
    } else {
        LogUnrecognizedEvent(adId, eventId, data);
    }
}

}  // namespace Mirelo::CrossPromo
