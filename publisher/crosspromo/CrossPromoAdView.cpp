/*
 * Passes an ad's impression and clicks to the running service and writes the click's answer back
 * into the displayed-ad record. Click starts RunClick and returns at once, and the coroutine's
 * shared pointer keeps the view alive while the service works. The record is read as a copy and
 * changed under infoMutex_, which is not held while awaiting.
 */
#include "publisher/crosspromo/CrossPromoAdView.h"

#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/crosspromo/CrossPromoService.h"

namespace Mirelo::CrossPromo {

CrossPromoAdView::CrossPromoAdView(std::string identifier, std::string localHostAssetUrl,
                                   std::string localContentAssetUrl, DisplayedAdInfo info)
    : identifier_(std::move(identifier)),
      localHostAssetUrl_(std::move(localHostAssetUrl)),
      localContentAssetUrl_(std::move(localContentAssetUrl)),
      currentlyDisplayedAdInfo_(std::move(info)) {}

DisplayedAdInfo CrossPromoAdView::currentlyDisplayedAdInfo() const {
    std::lock_guard lock(infoMutex_);
    return currentlyDisplayedAdInfo_;
}

void CrossPromoAdView::Impress() {
    // The atomic exchange lets one caller through even when two threads report together.
    if (impressionTracked_.exchange(true)) return;
    if (CrossPromoService* service = CrossPromoService::Running()) {
        service->ExecuteImpression(Unit(), currentlyDisplayedAdInfo(), true);
    } else {
        Log::Error(std::string("[CP] The cross-promotion service is not running; the ") + Label() +
                   " impression is not reported.");
    }
}

void CrossPromoAdView::Click() {
    // shared_from_this requires the view to be owned by a shared_ptr already.
    engine::Forget(RunClick(shared_from_this()), std::string("cross-promotion ") + Label() + " click");
}

engine::Task<void> CrossPromoAdView::RunClick(std::shared_ptr<CrossPromoAdView> self) {
    try {
        CrossPromoService* service = CrossPromoService::Running();
        if (!service) throw InvalidOperationException("The cross-promotion service is not running.");
        const bool result = co_await service->ExecuteClickAsync(self->Unit(), self->currentlyDisplayedAdInfo());
        {
            // This block releases the lock before Clicked is raised, so a handler can call
            // currentlyDisplayedAdInfo() without deadlock.
            std::lock_guard lock(self->infoMutex_);
            self->currentlyDisplayedAdInfo_.alreadyClicked = result;
        }
        self->Clicked.Invoke();
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(e.what()));
    }
}

}  // namespace Mirelo::CrossPromo
