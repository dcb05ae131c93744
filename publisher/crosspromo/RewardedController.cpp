#include "publisher/crosspromo/RewardedController.h"

#include <atomic>

#include "engine/core/Guid.h"
#include "publisher/core/logging/Log.h"
#include "publisher/crosspromo/BannerController.h"
#include "publisher/crosspromo/CrossPromoService.h"

namespace Mirelo::CrossPromo {

namespace {

std::atomic<RewardedController*> activeController{nullptr};

const bool registered = [] {
    CrossPromoService::RegisterAdType(typeid(Rewarded), AdUnit::Rewarded);
    return true;
}();

}  // namespace

AndroidCallbackHandler::Callback Rewarded::EventCallback() const {
    (void)registered;
    return &RewardedController::HandleAdEvent;
}

void Rewarded::HideWithResult(bool grantReward) {
    std::weak_ptr<CrossPromoAdView> weak = weak_from_this();
    RunAfterAFrame([weak, grantReward] {
        auto self = std::static_pointer_cast<Rewarded>(weak.lock());
        if (!self) return;
        self->isDestroyed_ = true;
        self->grantReward_ = grantReward;
        self->HiddenWithResult.Invoke(grantReward);
        self->Hidden.Invoke();
    });
}

void Rewarded::OnAdExecuted(bool success) {
    if (!success) {
        // The same creative would fail again: the placement offers its next app.
        if (CrossPromoService* service = CrossPromoService::Running()) {
            service->GetAdUnitController(AdUnit::Rewarded).AdvanceQueue(currentlyDisplayedAdInfo().placementIdentifier);
        }
    }
    FullScreenAd::OnAdExecuted(success);
}

void RewardedController::Initialize() { activeController.store(this); }

void RewardedController::Deinitialize() {
    RewardedController* self = this;
    activeController.compare_exchange_strong(self, nullptr);
}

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
    auto ad = std::make_shared<Rewarded>(engine::Guid::NewGuid().ToString(), entry->localHostAssetUrl(),
                                         entry->localContentAssetUrl(), DisplayedAdInfo::FromAdData(*entry, placement));
    std::lock_guard lock(activeAdsMutex_);
    activeAds.emplace(ad->identifier(), ad);
    return ad;
}

std::shared_ptr<Rewarded> RewardedController::FindActiveAd(const std::string& id) const {
    std::lock_guard lock(activeAdsMutex_);
    auto found = activeAds.find(id);
    return found == activeAds.end() ? nullptr : found->second;
}

std::size_t RewardedController::ActiveAdCount() const {
    std::lock_guard lock(activeAdsMutex_);
    return activeAds.size();
}

void RewardedController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
    RewardedController* controller = activeController.load();
    if (!controller) {
        Log::Error("[CP] Rewarded event received, but the controller is not set!");
        return;
    }
    if (eventId == "click") {
        if (auto ad = controller->FindActiveAd(adId)) {
            ad->Click();
        } else {
            Log::Warning("Received a 'clicked' event for rewarded which is no longer available.");
        }
    } else if (eventId == "OnAdHidden" || eventId == "hidden") {
        if (auto ad = controller->FindActiveAd(adId)) {
            ad->HideWithResult(ParseBooleanText(data));
            std::lock_guard lock(controller->activeAdsMutex_);
            controller->activeAds.erase(adId);
        } else {
            Log::Warning("Received a 'hidden' event for rewarded which is no longer available.");
        }
    } else if (eventId == "shown") {
        if (auto ad = controller->FindActiveAd(adId)) {
            ad->OnAdExecuted(ParseBooleanText(data));
        } else {
            Log::Warning("Received an 'executed' event for rewarded which is no longer available.");
        }
    } else {
        Log::Error("[CP] Unrecognized ad event " + eventId + " for rewarded with id " + adId + " and data: " + data);
    }
}

}  // namespace Mirelo::CrossPromo
