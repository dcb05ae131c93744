/*
 * Runs the life of one icon: loading its image, reporting its impression, handling clicks, hiding
 * and unloading. Show creates a display whose callback leads to OnIconDisplayed, which sets
 * visibility and raises Shown or ShowFailed. Clicks run as a detached task that waits for the
 * service. Destroy ends with a call to the controller, which drops its reference to the icon.
 */
#include "publisher/crosspromo/InteractiveIcon.h"

#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/crosspromo/CrossPromoService.h"
#include "publisher/crosspromo/InteractiveIconsController.h"

namespace Mirelo::CrossPromo::InteractiveIcons {

namespace {

// The variable exists for its initializer, which links this type to its ad unit during static
// initialization.
const bool registered = [] {
    CrossPromoService::RegisterAdType(typeid(InteractiveIcon), AdUnit::InteractiveIcon);
    return true;
}();

}  // namespace

InteractiveIcon::InteractiveIcon(std::string id, std::string asset, DisplayedAdInfo adInfo,
                                 InteractiveIconsController* controller)
    : id_(std::move(id)), asset_(std::move(asset)), adInfo_(std::move(adInfo)), controller_(controller) {}

InteractiveIcon::~InteractiveIcon() = default;

void InteractiveIcon::Show() {
    std::weak_ptr<InteractiveIcon> weak = weak_from_this();
    // The old display (if any) goes first: its routine stops and never calls back.
    iconDisplay_.reset();
    // The callback holds the icon weakly, so a pending load does not keep a released icon alive.
    iconDisplay_ = std::make_unique<InteractiveIconsUI::IconDisplay>(Core::ComponentHost(), id_, asset_,
                                                                     [weak](bool success) {
                                                                         if (auto self = weak.lock()) {
                                                                             self->OnIconDisplayed(success);
                                                                         }
                                                                     });
}

void InteractiveIcon::OnIconDisplayed(bool success) {
    if (success) {
        // Set before Shown, so handlers that ask IsVisible get true.
        isVisible_ = true;
        Impress();
        Shown.Invoke();
    } else {
        ShowFailed.Invoke();
        isVisible_ = false;
    }
}

void InteractiveIcon::Impress() {
    if (impressionTracked_) return;
    // Set before the service lookup: a second Show reports nothing more, and a call without a
    // running service also uses up the one impression.
    impressionTracked_ = true;
    if (CrossPromoService* service = CrossPromoService::Running()) {
        service->ExecuteImpression(AdUnit::InteractiveIcon, adInfo_, false);
    } else {
        Log::Error("[CP] The cross-promotion service is not running; the icon impression is not reported.");
    }
}

// shared_from_this requires the icon to be owned by a shared_ptr, as the controller's icons are.
void InteractiveIcon::Click() { engine::Forget(RunClick(shared_from_this()), "cross-promotion icon click"); }

// Static, with the icon passed by value: the coroutine keeps it alive across the wait even if
// everyone else lets go.
engine::Task<void> InteractiveIcon::RunClick(std::shared_ptr<InteractiveIcon> self) {
    try {
        Log::InfoFormat("CP Interactive icon {0} has been clicked.", self->id_);
        CrossPromoService* service = CrossPromoService::Running();
        // Caught below, so a missing service ends like a failed click: it is logged and Clicked is
        // not raised.
        if (!service) throw InvalidOperationException("The cross-promotion service is not running.");
        const bool result = co_await service->ExecuteClickAsync(AdUnit::InteractiveIcon, self->adInfo_);
        // Updated before Clicked, so handlers read the new state from adInfo.
        self->adInfo_.alreadyClicked = result;
        self->Clicked.Invoke();
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(e.what()));
    }
}

void InteractiveIcon::Hide() {
    // Hiding an icon that is not visible raises nothing. The texture stays loaded; only Destroy
    // releases it.
    if (!isVisible_) return;
    isVisible_ = false;
    Hidden.Invoke();
}

void InteractiveIcon::Destroy() {
    isVisible_ = false;
    isUnloaded_ = true;
    if (Tex() && iconDisplay_) iconDisplay_->ReleaseTexture();
    // Comes last because the controller erases its shared pointer, which may be the final one; no
    // member may be touched afterwards. The pointer is null once the controller has gone.
    if (controller_) controller_->OnAdUnloaded(id_);
}

std::shared_ptr<engine::Texture2D> InteractiveIcon::Tex() const {
    // IsReady also passes through here, so polling it before the image is there logs a warning
    // each time.
    if (!iconDisplay_) {
        Log::Warning("Texture is not available before Show.");
        return nullptr;
    }
    return iconDisplay_->Tex();
}

}  // namespace Mirelo::CrossPromo::InteractiveIcons
