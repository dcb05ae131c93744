/*
 * Creates interstitial ads from ready queue entries and routes the native view's events back to
 * them by id. Initialize publishes the controller through an atomic pointer, which the static
 * event handler reads because it has no instance of its own. A hidden event removes the ad from
 * the active ones and calls its Hide, which finishes one frame later.
 */
#include "publisher/crosspromo/InterstitialController.h"

#include <atomic>

#include "publisher/core/logging/Log.h"
#include "publisher/crosspromo/BannerController.h"
#include "publisher/crosspromo/CrossPromoService.h"

namespace Mirelo::CrossPromo {

namespace {

std::atomic<InterstitialController*> activeController{nullptr};

// Runs during static initialization, so the ad type is registered without an explicit call.
const bool registered = [] {
    CrossPromoService::RegisterAdType(typeid(Interstitial), AdUnit::Interstitial);
    return true;
}();

}  // namespace

AndroidCallbackHandler::Callback Interstitial::EventCallback() const {
    (void)registered;
    return &InterstitialController::HandleAdEvent;
}

// The routine and the callback both end in FinishHide, and both hold the ad weakly, so a pending
// hide does not extend its life.
void Interstitial::Hide() {
    std::weak_ptr<CrossPromoAdView> weak = weak_from_this();
    StartHideRoutine(HideDelayed(), [weak] {
        if (auto self = weak.lock()) static_cast<Interstitial&>(*self).FinishHide();
    });
}

engine::Routine Interstitial::HideDelayed() {
    // The ad may be dropped meanwhile: only the weak handle crosses the wait.
    std::weak_ptr<CrossPromoAdView> weak = weak_from_this();
    co_await engine::NextFrame{};
    if (auto self = weak.lock()) static_cast<Interstitial&>(*self).FinishHide();
}

// Hidden handlers run while the ad is not yet marked destroyed. Callers hold a shared pointer
// across this call, so a handler may drop its own last reference.
void Interstitial::FinishHide() {
    Hidden.Invoke();
    isDestroyed_ = true;
}

void InterstitialController::Initialize() { activeController.store(this); }

void InterstitialController::Deinitialize() {
    // The exchange needs a modifiable expected value. It clears the pointer only if it still names
    // this controller, so a later one stays published.
    InterstitialController* self = this;
    activeController.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<IAd> InterstitialController::GetAdForPlacement(const std::string& placement) {
    std::shared_ptr<AdData> entry = ReadyEntryFor(placement, true);
    if (!entry) return nullptr;
    return MakeActiveAd(*entry, placement);
}

void InterstitialController::OnAdHidden(const std::string& adId) {
    CloseActiveAd(adId, [](Interstitial& ad) { ad.Hide(); });
}

// Events arriving outside Initialize .. Deinitialize are logged and dropped. The data text matters
// for "shown", where it is read as a boolean result.
void InterstitialController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                           const std::string& data) {
    InterstitialController* controller = activeController.load();
    if (!controller) {
        Log::Error("[CP] Interstitial event received, but the controller is not set!");
        return;
    }
    if (eventId == "click") {
        controller->OnAdClicked(adId);
    } else if (eventId == "hidden") {
        controller->OnAdHidden(adId);
    } else if (eventId == "shown") {
        controller->OnAdExecuted(adId, ParseBooleanText(data));
    } else {
        LogUnrecognizedEvent(adId, eventId, data);
    }
}

}  // namespace Mirelo::CrossPromo
