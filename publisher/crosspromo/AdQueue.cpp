/*
 * Picks the creative to show next for a placement and asks the prefetcher for files that are still
 * missing. A search first makes sure that some element has been ready, then tries those passed
 * over earlier, then walks round from the current index. Elements the walk finds waiting for files
 * are remembered for the next search. Finding an element does not move the index past it; Advance
 * does that and then requests more files. The index, the late list and the ready flag share one
 * recursive lock, which the public methods take and the private helpers rely on.
 */
#include "publisher/crosspromo/AdQueue.h"

#include <algorithm>

#include "publisher/core/logging/Log.h"
#include "publisher/crosspromo/AssetsDownloadManager.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

AdQueue::AdQueue(std::string placementId, IAdFilter* filter, AssetsDownloadManager* prefetcher,
                 CreativeSizeLimits limits)
    : placementId_(std::move(placementId)), filter_(filter), prefetcher_(prefetcher), limits_(limits) {}

// The element must not be null. The back link is weak because the queue already holds the element
// strongly, and two strong links would keep both alive forever. weak_from_this yields a usable
// link only if a shared_ptr owns the queue.
void AdQueue::Append(std::shared_ptr<AdData> element) {
    std::lock_guard lock(queueLock_);
    element->owner = weak_from_this();
    queue_.push_back(std::move(element));
}

std::int32_t AdQueue::currentAdIndex() const {
    std::lock_guard lock(queueLock_);
    return currentAdIndex_;
}

// Takes any value; the next search that gets as far as the walk resets an index outside the queue
// to 0.
void AdQueue::SetCurrentAdIndex(std::int32_t index) {
    std::lock_guard lock(queueLock_);
    currentAdIndex_ = index;
}

std::vector<std::int32_t> AdQueue::notReadyElements() const {
    std::lock_guard lock(queueLock_);
    return notReadyElements_;
}

bool AdQueue::isAnyAdReady() const {
    std::lock_guard lock(queueLock_);
    return isAnyAdReady_;
}

// The filter answers the opposite question, hence the negation. Without a filter no app counts as
// installed.
bool AdQueue::IsInstalled(const AdData& element) const {
    if (!filter_) return false;
    AdFilterArgs args;
    args.bundleId = element.internalIdentifier;
    args.numericId = element.internalIdentifier;
    args.name = element.name;
    return !filter_->IsTargetAppNotInstalled(args);
}

// Callers hold queueLock_ and pass an index within the queue. With record set, an element that
// only lacks its files is noted for a later look, once per index.
bool AdQueue::IsReady(std::int32_t index, bool requireHostContent, bool requireAssetContent, bool record) {
    const AdData& element = *queue_[static_cast<std::size_t>(index)];
    // The readiness checks below accept an element with no address at all, so a caller that needs
    // the file has to be refused here.
    if (requireHostContent && element.remoteHostAssetUrl.empty()) return false;
    if (requireAssetContent && element.remoteContentAssetUrl.empty()) return false;
    if (IsInstalled(element)) return false;
    // Both files must be in place whatever the flags say: an element whose host page is still
    // missing is not ready even if only the content was required.
    if (element.ContentAssetReady() && element.HostAssetReady()) return true;
    // An element whose file could not be had is never ready; it is not worth a late look.
    if (record && !element.DownloadFailed() &&
        std::find(notReadyElements_.begin(), notReadyElements_.end(), index) == notReadyElements_.end()) {
        notReadyElements_.push_back(index);
    }
    return false;
}

std::shared_ptr<AdData> AdQueue::GetNextReadyQueueElement(bool requireHostContent, bool requireAssetContent) {
    const auto count = static_cast<std::int32_t>(queue_.size());
    bool anyReady = isAnyAdReady();
    // The flag is never set back to false, so this scan stops running once one element has been
    // ready. It passes record as false, which keeps elements the walk has not reached out of the
    // late list.
    if (!anyReady) {
        std::lock_guard lock(queueLock_);
        for (std::int32_t i = 0; i < count && !isAnyAdReady_; ++i) {
            if (IsReady(i, requireHostContent, requireAssetContent, false)) isAnyAdReady_ = true;
        }
        anyReady = isAnyAdReady_;
    }
    if (!anyReady) return nullptr;

    std::lock_guard lock(queueLock_);
    // Advance adds one without wrapping: in a queue of 3 it can move the index from 2 to 3, which
    // becomes 0 here.
    if (currentAdIndex_ >= count || currentAdIndex_ < 0) currentAdIndex_ = 0;

    // Late elements go first and leave currentAdIndex_ alone, so the walk later resumes where it
    // was. Erasing invalidates the iterator, which is why the method returns at once; record is
    // false so that the list does not grow during the loop.
    for (auto it = notReadyElements_.begin(); it != notReadyElements_.end(); ++it) {
        const std::int32_t index = *it;
        if (IsReady(index, requireHostContent, requireAssetContent, false)) {
            notReadyElements_.erase(it);
            return queue_[static_cast<std::size_t>(index)];
        }
    }

    if (count == 0) return nullptr;
    // One full round at most. With 3 elements and index 2 it tries 2, 0 and 1, and if none is
    // ready the index is back at 2.
    for (std::int32_t step = 0; step < count; ++step) {
        // Recorded elements were already tried in the loop above.
        const bool recorded =
            std::find(notReadyElements_.begin(), notReadyElements_.end(), currentAdIndex_) != notReadyElements_.end();
        if (!recorded && IsReady(currentAdIndex_, requireHostContent, requireAssetContent, true)) {
            return queue_[static_cast<std::size_t>(currentAdIndex_)];
        }
        if (++currentAdIndex_ >= count) currentAdIndex_ = 0;
    }
    return nullptr;
}

// Runs the real search, so asking can also move the index and change the late list.
bool AdQueue::IsNextAdAvailable(bool requireHostContent, bool requireAssetContent) {
    return GetNextReadyQueueElement(requireHostContent, requireAssetContent) != nullptr;
}

void AdQueue::Advance() {
    {
        std::lock_guard lock(queueLock_);
        ++currentAdIndex_;
    }
    QueueNextAdForDownload();
}

// Scans from the front on each call, not from the current index, and stops after the first element
// it requests files for. The lock is held across the prefetcher calls, in the order queue lock
// first.
void AdQueue::QueueNextAdForDownload() {
    std::lock_guard lock(queueLock_);
    if (!prefetcher_) return;
    for (const auto& element : queue_) {
        const bool contentReady = element->ContentAssetReady();
        const bool hostReady = element->HostAssetReady();
        if (contentReady && hostReady) continue;
        if (IsInstalled(*element)) continue;
        // A creative whose file could not be had is passed over, so that one failed download
        // does not keep the placement from fetching the creatives after it.
        if (element->DownloadFailed()) continue;
        // A file that already waits for another creative (a shared host page) is asked for all
        // the same: the ask attaches this element to the waiting request, which is what writes
        // the file's path into it, and moves the request forward. Skipping it would leave the
        // element without the path once the file is there.
        bool queued = false;
        // An element that lacks both files gets both requests in the same call, content before
        // host.
        if (!contentReady) {
            prefetcher_->QueueAssetDownload(element->remoteContentAssetUrl, true, element, 2, limits_.contentBytes);
            queued = true;
        }
        if (!hostReady) {
            prefetcher_->QueueAssetDownload(element->remoteHostAssetUrl, false, element, 2, limits_.hostBytes);
            return;
        }
        if (queued) return;
    }
}

void AdQueue::StartDownloadingAssets(std::int32_t adsDownloadedInAdvance) {
    Log::InfoFormat("[CP] Starting assets prewarm for placement {0}", placementId_);
    std::int32_t count = 0;
    {
        std::lock_guard lock(queueLock_);
        count = static_cast<std::int32_t>(queue_.size());
    }
    // Caps the number of calls at the queue length: 5 in advance with 3 elements gives 3 calls,
    // and zero or less gives none.
    const std::int32_t times = std::min(adsDownloadedInAdvance, count);
    for (std::int32_t i = 0; i < times; ++i) QueueNextAdForDownload();
}

}  // namespace Mirelo::CrossPromo
