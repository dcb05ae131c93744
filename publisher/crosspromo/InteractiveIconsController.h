#pragma once
// InteractiveIconsController: the interactive-icons unit inside the cross-promotion service.
// It turns ready entries of its placement queues into InteractiveIcon ads, never two live icons
// for the same app: every new icon moves the queue on by one, and an app that already has a
// live icon is skipped. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "publisher/crosspromo/AdUnitControllerBase.h"
#include "publisher/crosspromo/InteractiveIcon.h"

namespace Mirelo::CrossPromo {

class InteractiveIconsController : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    ~InteractiveIconsController() override;

    // The controller of the running service; none outside Initialize .. Deinitialize.
    static InteractiveIconsController* controller;

    void Initialize() override;
    void Deinitialize() override;
    AdUnit SupportedAdUnit() const override { return AdUnit::InteractiveIcon; }
    // A new icon for the next ready entry whose app has no live icon; none when every ready
    // entry's app has one (after at most one pass over the queue) or none is ready.
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    // An icon was destroyed: it is no longer live.
    void OnAdUnloaded(const std::string& adId);

    // The live icons by id.
    const std::map<std::string, std::shared_ptr<InteractiveIcons::InteractiveIcon>>& icons() const { return icons_; }

private:
    bool HasLiveIconFor(const std::string& promotedAppId) const;

    std::map<std::string, std::shared_ptr<InteractiveIcons::InteractiveIcon>> icons_;
    engine::Subscription focusSubscription_;
};

}  // namespace Mirelo::CrossPromo
