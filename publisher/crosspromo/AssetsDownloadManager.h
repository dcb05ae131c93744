#pragma once
// AssetsDownloadManager: downloads the files of cross-promotion creatives (host pages, banner
// images, videos) ahead of time through the asset cache's temporary downloads, at most a set
// number at once, the most wanted first, and writes each finished file's local path into every
// queue element that waits for it. One manager serves every unit and placement, so a file that
// several creatives share is downloaded once per run.
//
// Locking: `requestLock` guards the requests, the waiting queue and the slot count. Queues call
// in while holding their own lock (queue lock before request lock); the manager never takes a
// queue lock, and it calls the asset service only with its own lock released, so a service that
// answers at once from its cache, later on the main thread, or from a worker thread all finish
// the same way. The asset service belongs to the main thread: work that a completion on another
// thread sets off is handed to the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/CreativeSizeLimits.h"

namespace Mirelo::Assets {
class IAssetsService;
class IAssetFileDownloadRequest;
}  // namespace Mirelo::Assets

namespace Mirelo::CrossPromo {

struct AssetRequest {
    std::string remoteUrl;
    std::string localUrl;
    bool isContent = false;
    bool isBeingDownloaded = false;
    bool failed = false;
    // The largest file the download may write: the largest bound of those who asked before it
    // started.
    std::int64_t maxBytes = 0;
    std::vector<std::shared_ptr<AdData>> elements;
};

class AssetsDownloadManager {
public:
    using ServiceProvider = std::function<Assets::IAssetsService*()>;

    // The asset service comes from the running core unless a provider is given.
    explicit AssetsDownloadManager(ServiceProvider provider = nullptr);
    ~AssetsDownloadManager();
    AssetsDownloadManager(const AssetsDownloadManager&) = delete;
    AssetsDownloadManager& operator=(const AssetsDownloadManager&) = delete;

    // `maxBytes` bounds the file (CreativeSizeLimits): a download that grows past it fails.
    void QueueAssetDownload(const std::string& remoteUrl, bool isContent, const std::shared_ptr<AdData>& element,
                            std::int32_t priority, std::int64_t maxBytes = CreativeSizeLimits::VideoBytes);
    // True when a request for exactly this address waits (has not started).
    bool IsQueued(const std::string& assetUrl) const;
    // Drops every waiting request; running downloads finish.
    void StopAllDownloads();

    std::int32_t MaximumActiveDownloads() const;
    void SetMaximumActiveDownloads(std::int32_t value);

    // For tests and diagnostics.
    std::int32_t ActiveDownloads() const;
    std::size_t WaitingCount() const;

private:
    struct Waiting {
        float priority;
        std::uint64_t order;
        std::shared_ptr<AssetRequest> request;
    };
    struct Shared;

    // Starts at most one waiting download.
    static void ProcessNextQueueElement(const std::shared_ptr<Shared>& shared);
    static void OnSucceeded(const std::shared_ptr<Shared>& shared,
                            const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request);
    static void OnFailed(const std::shared_ptr<Shared>& shared, const std::string& url, const std::string& error,
                         std::int32_t statusCode);
    static void Fail(const std::shared_ptr<Shared>& shared, const std::shared_ptr<AssetRequest>& request);
    // Runs now on the main thread, else hands the work to it.
    static void OnMainThread(std::function<void()> work);

    std::shared_ptr<Shared> shared_;
};

}  // namespace Mirelo::CrossPromo
