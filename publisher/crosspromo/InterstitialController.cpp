#include "publisher/crosspromo/InterstitialController.h"

#include <atomic>

#include "engine/core/Guid.h"
#include "publisher/core/logging/Log.h"
#include "publisher/crosspromo/BannerController.h"
#include "publisher/crosspromo/CrossPromoService.h"

namespace Mirelo::CrossPromo {

namespace {

std::atomic<InterstitialController*> activeController{nullptr};

const bool registered = [] {
    CrossPromoService::RegisterAdType(typeid(Interstitial), AdUnit::Interstitial);
    return true;
}();

}  // namespace

AndroidCallbackHandler::Callback Interstitial::EventCallback() const {
    (void)registered;
    return &InterstitialController::HandleAdEvent;
}

void Interstitial::Hide() {
    std::weak_ptr<CrossPromoAdView> weak = weak_from_this();
    RunAfterAFrame([weak] {
        auto self = std::static_pointer_cast<Interstitial>(weak.lock());
        if (!self) return;
        self->Hidden.Invoke();
        self->isDestroyed_ = true;
    });
}

void InterstitialController::Initialize() { activeController.store(this); }

void InterstitialController::Deinitialize() {
    InterstitialController* self = this;
    activeController.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<IAd> InterstitialController::GetAdForPlacement(const std::string& placement) {
    if (!IsAvailable()) return nullptr;
    auto queue = QueueFor(placement);
    if (!queue) return nullptr;
    std::shared_ptr<AdData> entry = queue->GetNextReadyQueueElement(true, true);
    if (!entry) return nullptr;
    auto ad = std::make_shared<Interstitial>(engine::Guid::NewGuid().ToString(), entry->localHostAssetUrl(),
                                             entry->localContentAssetUrl(),
                                             DisplayedAdInfo::FromAdData(*entry, placement));
    std::lock_guard lock(activeAdsMutex_);
    activeAds.emplace(ad->identifier(), ad);
    return ad;
}

std::shared_ptr<Interstitial> InterstitialController::FindActiveAd(const std::string& id) const {
    std::lock_guard lock(activeAdsMutex_);
    auto found = activeAds.find(id);
    return found == activeAds.end() ? nullptr : found->second;
}

std::size_t InterstitialController::ActiveAdCount() const {
    std::lock_guard lock(activeAdsMutex_);
    return activeAds.size();
}

void InterstitialController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                           const std::string& data) {
    InterstitialController* controller = activeController.load();
    if (!controller) {
        Log::Error("[CP] Interstitial event received, but the controller is not set!");
        return;
    }
    if (eventId == "click") {
        if (auto ad = controller->FindActiveAd(adId)) {
            ad->Click();
        } else {
            Log::Warning("Received a 'clicked' event for interstitial which is no longer available.");
        }
    } else if (eventId == "hidden") {
        if (auto ad = controller->FindActiveAd(adId)) {
            ad->Hide();
            std::lock_guard lock(controller->activeAdsMutex_);
            controller->activeAds.erase(adId);
        } else {
            Log::Warning("Received a 'hidden' event for interstitial which is no longer available.");
        }
    } else if (eventId == "shown") {
        if (auto ad = controller->FindActiveAd(adId)) {
            ad->OnAdExecuted(ParseBooleanText(data));
        } else {
            Log::Warning("Received an 'executed' event for interstitial which is no longer available.");
        }
    } else {
        Log::Error("[CP] Unrecognized ad event " + eventId + " for interstitial with id " + adId + " and data: " + data);
    }
}

}  // namespace Mirelo::CrossPromo
