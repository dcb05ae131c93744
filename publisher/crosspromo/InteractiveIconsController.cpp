#include "publisher/crosspromo/InteractiveIconsController.h"

#include "engine/core/Guid.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ComponentHostService.h"

namespace Mirelo::CrossPromo {

InteractiveIconsController* InteractiveIconsController::controller = nullptr;

InteractiveIconsController::~InteractiveIconsController() {
    if (controller == this) controller = nullptr;
    // Icons may outlive the service that made them; they must not call back into it.
    for (auto& [id, icon] : icons_) icon->ForgetController();
}

void InteractiveIconsController::Initialize() {
    controller = this;
    if (IComponentHostService* host = Core::ComponentHost()) {
        // Focus changes need nothing from the icons; the handler keeps the unit's subscription.
        focusSubscription_ = host->ApplicationFocus().Add([](bool) {});
    }
}

void InteractiveIconsController::Deinitialize() {
    if (controller == this) controller = nullptr;
    if (focusSubscription_.IsValid()) {
        if (IComponentHostService* host = Core::ComponentHost()) host->ApplicationFocus().Remove(focusSubscription_);
        focusSubscription_ = {};
    }
}

bool InteractiveIconsController::HasLiveIconFor(const std::string& promotedAppId) const {
    for (const auto& [id, icon] : icons_) {
        if (icon->adInfo().promotedAppId == promotedAppId) return true;
    }
    return false;
}

std::shared_ptr<IAd> InteractiveIconsController::GetAdForPlacement(const std::string& placement) {
    if (!IsAvailable()) return nullptr;
    auto queue = QueueFor(placement);
    if (!queue) return nullptr;
    std::shared_ptr<AdData> entry = queue->GetNextReadyQueueElement(false, true);
    if (!entry) return nullptr;
    const std::string firstSeen = entry->internalIdentifier;
    // One pass over the queue at most: the first entry seen may never come round again (its
    // file may fail, its app may be installed meanwhile), and the walk must end all the same.
    const std::size_t passLength = queue->queue().size();
    for (std::size_t advanced = 0;;) {
        if (!HasLiveIconFor(entry->internalIdentifier)) {
            auto icon = std::make_shared<InteractiveIcons::InteractiveIcon>(
                engine::Guid::NewGuid().ToString(), entry->localContentAssetUrl(),
                DisplayedAdInfo::FromAdData(*entry, placement), this);
            icons_[icon->id()] = icon;
            Log::InfoFormat("[CP] Add icon id to icons. Id: {0} {1}", icon->id(), icon->asset());
            AdvanceQueue(placement);
            return icon;
        }
        AdvanceQueue(placement);
        if (++advanced >= passLength) return nullptr;
        entry = queue->GetNextReadyQueueElement(false, true);
        if (!entry || entry->internalIdentifier == firstSeen) return nullptr;
    }
}

void InteractiveIconsController::OnAdUnloaded(const std::string& adId) {
    Log::InfoFormat("Icon with id {0} has been unloaded.", adId);
    icons_.erase(adId);
}

}  // namespace Mirelo::CrossPromo
