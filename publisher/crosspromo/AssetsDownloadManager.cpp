/*
 * Fetches creative files through the asset service, with one request record per remote address.
 * QueueAssetDownload either answers from the record or adds a waiting entry, then
 * ProcessNextQueueElement claims a slot and starts the best entry. OnSucceeded writes the local
 * path into the waiting elements, while OnFailed marks the request failed and has the elements'
 * queues look for another creative; both give the slot back and look for the next entry on the
 * main thread. Records stay in the map after they finish, so a later ask for the same address gets
 * the outcome without another download.
 */
#include "publisher/crosspromo/AssetsDownloadManager.h"

#include <algorithm>
#include <set>

#include "engine/core/MainThread.h"
#include "publisher/core/assets/IAssetsService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/crosspromo/AdQueue.h"

namespace Mirelo::CrossPromo {

// The state lives apart from the manager so that download callbacks can hold it weakly: one that
// arrives after the manager is gone finds nothing to lock and does nothing.
struct AssetsDownloadManager::Shared {
    mutable std::recursive_mutex requestLock;
    std::unordered_map<std::string, std::shared_ptr<AssetRequest>> requests;
    std::vector<Waiting> queue;
    std::uint64_t nextOrder = 0;
    std::int32_t activeDownloads = 0;
    std::int32_t maximumActiveDownloads = 3;
    ServiceProvider provider;

    // The waiting entry of a request; end() when it does not wait.
    std::vector<Waiting>::iterator Find(const std::string& url) {
        return std::find_if(queue.begin(), queue.end(), [&](const Waiting& w) { return w.request->remoteUrl == url; });
    }
};

namespace {

void WriteLocalPath(AdData& element, bool isContent, const std::string& path) {
    if (isContent) {
        element.SetLocalContentAssetUrl(path);
    } else {
        element.SetLocalHostAssetUrl(path);
    }
}

// The queues of elements that can no longer become ready look for the next creative to fetch;
// they run on the main thread, outside any lock of the manager.
void TellOwners(const std::vector<std::shared_ptr<AdData>>& elements) {
    // The elements are marked at once, but their queues are called later from the posted work.
    // Owners are held weakly, as a queue may be gone by then, and the set calls a queue once even
    // when several of its elements wanted the same file.
    std::vector<std::weak_ptr<AdQueue>> owners;
    for (const auto& element : elements) {
        element->MarkDownloadFailed();
        owners.push_back(element->owner);
    }
    engine::MainThread::Post([owners = std::move(owners)] {
        std::set<AdQueue*> told;
        for (const auto& weak : owners) {
            if (auto queue = weak.lock(); queue && told.insert(queue.get()).second) queue->QueueNextAdForDownload();
        }
    });
}

}  // namespace

AssetsDownloadManager::AssetsDownloadManager(ServiceProvider provider) : shared_(std::make_shared<Shared>()) {
    // The provider is asked anew for each download that starts, so the service need not be running
    // when the manager is built.
    shared_->provider = provider ? std::move(provider) : ServiceProvider([] { return Core::GetService<Assets::IAssetsService>(); });
}

AssetsDownloadManager::~AssetsDownloadManager() = default;

void AssetsDownloadManager::QueueAssetDownload(const std::string& remoteUrl, bool isContent,
                                               const std::shared_ptr<AdData>& element, std::int32_t priority,
                                               std::int64_t maxBytes) {
    {
        std::lock_guard lock(shared_->requestLock);
        auto found = shared_->requests.find(remoteUrl);
        if (found != shared_->requests.end()) {
            AssetRequest& request = *found->second;
            // The element joins the record in every state. If the download is running, nothing
            // more is needed here, because OnSucceeded or Fail goes through this list when it
            // ends.
            request.elements.push_back(element);
            if (!request.localUrl.empty()) {
                WriteLocalPath(*element, isContent, request.localUrl);
            } else if (request.failed) {
                TellOwners({element});
            } else if (!request.isBeingDownloaded) {
                // The bound can grow only while the download has not started, since the service is
                // given it at the start.
                request.maxBytes = std::max(request.maxBytes, maxBytes);
                if (auto waiting = shared_->Find(remoteUrl); waiting != shared_->queue.end()) {
                    // Lower numbers start first, so a repeated ask moves the file forward. Waiting
                    // at 4 and asked again with 2, it gets min(2, 1) = 1; waiting at 1 and asked
                    // again with 6, it gets min(0.5, 3) = 0.5.
                    waiting->priority = std::min(waiting->priority / 2.0f, static_cast<float>(priority) / 2.0f);
                }
            }
        } else {
            auto request = std::make_shared<AssetRequest>();
            request->remoteUrl = remoteUrl;
            request->isContent = isContent;
            request->maxBytes = maxBytes;
            request->elements.push_back(element);
            shared_->requests.emplace(remoteUrl, request);
            shared_->queue.push_back(Waiting{static_cast<float>(priority), shared_->nextOrder++, request});
        }
    }
    // Called after the lock scope has closed, because it may call the asset service, which can
    // answer before it returns.
    ProcessNextQueueElement(shared_);
}

bool AssetsDownloadManager::IsQueued(const std::string& assetUrl) const {
    std::lock_guard lock(shared_->requestLock);
    return shared_->Find(assetUrl) != shared_->queue.end();
}

void AssetsDownloadManager::StopAllDownloads() {
    std::lock_guard lock(shared_->requestLock);
    shared_->queue.clear();
}

std::int32_t AssetsDownloadManager::MaximumActiveDownloads() const {
    std::lock_guard lock(shared_->requestLock);
    return shared_->maximumActiveDownloads;
}

void AssetsDownloadManager::SetMaximumActiveDownloads(std::int32_t value) {
    std::lock_guard lock(shared_->requestLock);
    // Only stores the limit: a higher one is used when the next file is asked for or a download
    // ends, and a lower one stops no running download.
    shared_->maximumActiveDownloads = value;
}

std::int32_t AssetsDownloadManager::ActiveDownloads() const {
    std::lock_guard lock(shared_->requestLock);
    return shared_->activeDownloads;
}

std::size_t AssetsDownloadManager::WaitingCount() const {
    std::lock_guard lock(shared_->requestLock);
    return shared_->queue.size();
}

void AssetsDownloadManager::OnMainThread(std::function<void()> work) {
    if (ThreadUtility::IsMainThread()) {
        work();
    } else {
        engine::MainThread::Post(std::move(work));
    }
}

// Claims a slot and an entry under the lock, then calls the service without it. With all slots
// taken or nothing waiting it does nothing; a later completion or ask comes back here.
void AssetsDownloadManager::ProcessNextQueueElement(const std::shared_ptr<Shared>& shared) {
    std::shared_ptr<AssetRequest> next;
    {
        std::lock_guard lock(shared->requestLock);
        if (shared->activeDownloads >= shared->maximumActiveDownloads || shared->queue.empty()) return;
        auto best = std::min_element(shared->queue.begin(), shared->queue.end(), [](const Waiting& a, const Waiting& b) {
            // Equal priorities go by order of arrival, which keeps the choice independent of the
            // entry's place in the vector.
            return a.priority < b.priority || (a.priority == b.priority && a.order < b.order);
        });
        next = best->request;
        shared->queue.erase(best);
        // The slot is counted and the request marked before the lock is released. Otherwise
        // another thread could start one download too many or still change the bound of this one.
        ++shared->activeDownloads;
        next->isBeingDownloaded = true;
    }

    Assets::IAssetsService* service = shared->provider ? shared->provider() : nullptr;
    if (!service) {
        // Without the asset service nothing can be fetched: the slot goes back at once and the
        // creatives waiting for the file are given up, so no placement waits for ever.
        Log::ErrorFormat("[CP] Could not download asset {0}: the asset service is not running.", next->remoteUrl);
        {
            std::lock_guard lock(shared->requestLock);
            --shared->activeDownloads;
        }
        Fail(shared, next);
        // The recursion ends because each round has taken one entry out of the waiting queue.
        ProcessNextQueueElement(shared);
        return;
    }

    std::weak_ptr<Shared> weak = shared;
    const std::string url = next->remoteUrl;
    std::int64_t maxBytes = 0;
    {
        std::lock_guard lock(shared->requestLock);
        maxBytes = next->maxBytes;
    }
    service->DownloadTemporaryResource(
        url, 1, maxBytes, nullptr,
        [weak](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request) {
            if (auto alive = weak.lock()) OnSucceeded(alive, request);
        },
        [weak, url](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request) {
            if (auto alive = weak.lock()) {
                // The callback may come without a request object; the captured address then still
                // leads OnFailed to the right record.
                OnFailed(alive, request ? request->FileUrl() : url, request ? request->Error() : std::string(),
                         request ? request->StatusCode() : 0);
            }
        });
}

void AssetsDownloadManager::OnSucceeded(const std::shared_ptr<Shared>& shared,
                                        const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request) {
    // A missing request gives an empty address here. Whether or not a record matches, the slot
    // below is still given back.
    const std::string fileUrl = request ? request->FileUrl() : std::string();
    const std::string destination = request ? request->DestinationPath().value_or(std::string()) : std::string();
    Log::InfoFormat("[CP] Received asset {0} {1}", fileUrl, destination);
    {
        std::lock_guard lock(shared->requestLock);
        auto found = shared->requests.find(fileUrl);
        if (found != shared->requests.end()) {
            AssetRequest& entry = *found->second;
            // Storing the path and handing it to the elements happen under one lock. An element
            // added earlier is in the list, and one added later finds localUrl set, so none misses
            // the path.
            entry.localUrl = destination;
            for (const auto& element : entry.elements) WriteLocalPath(*element, entry.isContent, destination);
        } else {
            Log::WarningFormat("[CP] Could not find matching request for url {0}", fileUrl);
        }
        --shared->activeDownloads;
    }
    // A completion may arrive on another thread, and starting the next download calls the asset
    // service, which belongs to the main thread.
    OnMainThread([shared] { ProcessNextQueueElement(shared); });
}

void AssetsDownloadManager::OnFailed(const std::shared_ptr<Shared>& shared, const std::string& url,
                                     const std::string& error, std::int32_t statusCode) {
    std::shared_ptr<AssetRequest> failed;
    {
        std::lock_guard lock(shared->requestLock);
        // The slot is released even when no record matches the address; otherwise the count would
        // stay too high and block later downloads.
        --shared->activeDownloads;
        if (auto found = shared->requests.find(url); found != shared->requests.end()) failed = found->second;
    }
    Log::ErrorFormat("[CP] Could not download asset {0} with error {1} status code {2}", url, error, statusCode);
    if (failed) Fail(shared, failed);
    OnMainThread([shared] { ProcessNextQueueElement(shared); });
}

void AssetsDownloadManager::Fail(const std::shared_ptr<Shared>& shared, const std::shared_ptr<AssetRequest>& request) {
    std::vector<std::shared_ptr<AdData>> elements;
    {
        std::lock_guard lock(shared->requestLock);
        // The flag is set and the list copied under one lock: elements already listed are told
        // below, and later ones see the flag in QueueAssetDownload. The copy lets TellOwners run
        // with this lock scope closed.
        request->failed = true;
        elements = request->elements;
    }
    if (!elements.empty()) TellOwners(elements);
}

}  // namespace Mirelo::CrossPromo
