#pragma once
// AdQueue: the creatives of one placement, in the source's order, and the answer to "which one
// can be shown now?". A creative can be shown when its app is not installed and the files it
// needs are on local storage. The queue walks round robin so that successive impressions
// promote different apps, serves creatives that became ready late first, and asks the
// prefetcher for the files of the next creatives as it moves on.
//
// Threads: controllers ask on the main thread; impressions advance it on the thread that reports
// them; the prefetcher writes local paths from its completions. `queueLock` is recursive and is
// always taken before the prefetcher's own lock, never after it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/CreativeSizeLimits.h"

namespace Mirelo::CrossPromo {

class IAdFilter;
class AssetsDownloadManager;

class AdQueue : public std::enable_shared_from_this<AdQueue> {
public:
    // The filter and the prefetcher belong to the service, which outlives its queues; either
    // may be absent. The limits bound the files the queue asks the prefetcher for.
    AdQueue(std::string placementId, IAdFilter* filter, AssetsDownloadManager* prefetcher,
            CreativeSizeLimits limits = {});

    const std::string& placementId() const { return placementId_; }
    // Appends an element while the queue is being built; the element learns its queue.
    void Append(std::shared_ptr<AdData> element);
    const std::vector<std::shared_ptr<AdData>>& queue() const { return queue_; }

    std::shared_ptr<AdData> GetNextReadyQueueElement(bool requireHostContent, bool requireAssetContent);
    bool IsNextAdAvailable(bool requireHostContent, bool requireAssetContent);
    void Advance();
    void QueueNextAdForDownload();
    void StartDownloadingAssets(std::int32_t adsDownloadedInAdvance);

    std::int32_t currentAdIndex() const;
    void SetCurrentAdIndex(std::int32_t index);
    std::vector<std::int32_t> notReadyElements() const;
    bool isAnyAdReady() const;

private:
    bool IsInstalled(const AdData& element) const;
    bool IsReady(std::int32_t index, bool requireHostContent, bool requireAssetContent, bool record);

    std::string placementId_;
    std::vector<std::shared_ptr<AdData>> queue_;
    std::int32_t currentAdIndex_ = 0;
    std::vector<std::int32_t> notReadyElements_;
    mutable std::recursive_mutex queueLock_;
    bool isAnyAdReady_ = false;
    IAdFilter* filter_;
    AssetsDownloadManager* prefetcher_;
    CreativeSizeLimits limits_;
};

}  // namespace Mirelo::CrossPromo
