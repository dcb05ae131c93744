#pragma once
// AdUnitControllerBase: what the banner, interstitial, rewarded, embedded-square and
// interactive-icons controllers share: one queue per placement, filled from the waterfall
// source's lists, and the availability test.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "publisher/crosspromo/AdQueue.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class CrossPromoService;

class AdUnitControllerBase : public IAdUnitController {
public:
    // `service` owns the controller (its filter, prefetcher and unit settings serve the
    // queues); none means the running service.
    explicit AdUnitControllerBase(CrossPromoService* service = nullptr) : service_(service) {}

    bool IsAvailable() const override { return isAvailable_.load(); }
    bool IsAdAvailableForPlacement(const std::string& placement) override;
    void AdvanceQueue(const std::string& placement) override;
    void Initialize() override {}
    void Deinitialize() override {}
    virtual AdUnit SupportedAdUnit() const = 0;
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
    void SetWaterfallsData(std::vector<WaterfallEntry>& entries) override;

    // The queue of a placement; none when there is none.
    std::shared_ptr<AdQueue> QueueFor(const std::string& placement) const;

protected:
    CrossPromoService* Service() const;
    // The placement's next ready element (its content file on local storage, and its host page
    // when asked for); none while the controller is not fed or has no queue for the placement.
    // The queue is not advanced.
    std::shared_ptr<AdData> ReadyEntryFor(const std::string& placement, bool requireHostContent);

    std::map<std::string, std::shared_ptr<AdQueue>> placementQueues;

private:
    CrossPromoService* service_;
    std::atomic<bool> isAvailable_{false};
};

}  // namespace Mirelo::CrossPromo
