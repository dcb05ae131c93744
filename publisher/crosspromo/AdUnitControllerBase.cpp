/*
 * Keeps one ad queue per placement and answers from it whether a creative is ready.
 * SetWaterfallsData has to run first: it rebuilds the queues from the waterfall entries, starts
 * their downloads and turns availability on, and until then ReadyEntryFor returns none. Checking
 * for a ready element leaves the queue where it is; AdvanceQueue moves it on. The base hands out
 * no ad itself, so a derived controller overrides GetAdForPlacement.
 */
#include "publisher/crosspromo/AdUnitControllerBase.h"

#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"
#include "publisher/crosspromo/CrossPromoService.h"

namespace Mirelo::CrossPromo {

CrossPromoService* AdUnitControllerBase::Service() const {
    return service_ ? service_ : CrossPromoService::Running();
}

std::shared_ptr<AdQueue> AdUnitControllerBase::QueueFor(const std::string& placement) const {
    auto found = placementQueues.find(placement);
    return found == placementQueues.end() ? nullptr : found->second;
}

std::shared_ptr<AdData> AdUnitControllerBase::ReadyEntryFor(const std::string& placement, bool requireHostContent) {
    if (!IsAvailable()) return nullptr;
    auto queue = QueueFor(placement);
    return queue ? queue->GetNextReadyQueueElement(requireHostContent, true) : nullptr;
}

bool AdUnitControllerBase::IsAdAvailableForPlacement(const std::string& placement) {
    return ReadyEntryFor(placement, false) != nullptr;
}

void AdUnitControllerBase::AdvanceQueue(const std::string& placement) {
    if (placement.empty()) {
        Exceptions::Throw(ArgumentNullException("placement"));
        return;
    }
    if (auto queue = QueueFor(placement)) queue->Advance();
}

std::shared_ptr<IAd> AdUnitControllerBase::GetAdForPlacement(const std::string&) { return nullptr; }

void AdUnitControllerBase::SetWaterfallsData(std::vector<WaterfallEntry>& entries) {
    CrossPromoService* service = Service();
    // With no service the queues are still built, with a null filter and prefetcher and one ad
    // fetched in advance.
    IAdFilter* filter = service ? service->AdFilter() : nullptr;
    AssetsDownloadManager* prefetcher = service ? &service->AssetsDownloadManager() : nullptr;

    const CreativeSizeLimits limits = CreativeSizeLimits::ForUnit(SupportedAdUnit());

    placementQueues.clear();
    for (const WaterfallEntry& entry : entries) {
        // Entries for the same placement share a queue: targets A, B, A make two queues, and A's
        // receives the first and third entry.
        auto& queue = placementQueues[entry.targetPlacement];
        if (!queue) queue = std::make_shared<AdQueue>(entry.targetPlacement, filter, prefetcher, limits);
        queue->Append(AdData::FromWaterfallEntry(entry));
    }
    const std::int32_t inAdvance = service ? service->GetAdUnitConfiguration(SupportedAdUnit()).adsDownloadedInAdvance : 1;
    for (auto& [placement, queue] : placementQueues) queue->StartDownloadingAssets(inAdvance);
    isAvailable_ = true;
}

}  // namespace Mirelo::CrossPromo
