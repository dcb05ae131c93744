/*
 * Lets a test decide how and when a download ends, and which apps count as installed, without
 * network or device. DownloadTemporaryResource records the request, prepares its outcome and
 * delivers it according to the mode; Release and JoinWorkers finish what the held and worker modes
 * leave open. Callbacks run outside the service's mutex, since they may come back into the
 * service. The remaining asset operations are inert.
 */
#pragma once
// Test doubles of the cross-promotion tests: an asset service that answers downloads the way a
// test asks (at once as from its cache, later on the main thread, or from a worker thread, or
// with a failure), and an installed-app filter over a set of package names.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "publisher/core/assets/IAssetsService.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo::Testing {

// A request whose outcome is fixed at construction: an empty error means success. It reports being
// done from the start, even while its answer is still held back, so the callback is what marks the
// end. The start methods do nothing because the service delivers the callbacks itself.
class FakeDownload : public Assets::IAssetFileDownloadRequest {
public:
    FakeDownload(std::string url, std::string destination, std::string error = {}, std::int32_t status = 0)
        : url_(std::move(url)), destination_(std::move(destination)), error_(std::move(error)), status_(status) {}
    bool IsDone() const override { return true; }
    bool IsSuccessful() const override { return error_.empty(); }
    std::int32_t StatusCode() const override { return status_; }
    void SetStatusCode(std::int32_t code) override { status_ = code; }
    std::string Error() const override { return error_; }
    std::optional<std::string> DestinationPath() const override { return destination_; }
    std::optional<std::string> DownloadedFileLocation() const override { return destination_; }
    std::string FileUrl() const override { return url_; }
    void StartDownload(ProgressCallback, RequestCallback, RequestCallback) override {}
    void StartDownload() override {}
    void CancelDownload() override {}

private:
    std::string url_;
    std::string destination_;
    std::string error_;
    std::int32_t status_;
};

// AtOnce calls back inside the download call, before the caller has the returned request.
// LaterOnMain waits for the main thread's queue, FromWorker uses a new thread, and Held waits for
// Release.
enum class AnswerMode { AtOnce, LaterOnMain, FromWorker, Held };

class ScriptedAssetsService : public Assets::IAssetsService {
public:
    // A std::thread destroyed while still joinable ends the process, so the workers are joined
    // before the members go.
    ~ScriptedAssetsService() override { JoinWorkers(); }

    bool IsInitialized() const override { return true; }
    void Initialize() override {}
    void Deinitialize() override {}
    void AddDefaultVariant(const std::string&) override {}
    const std::vector<std::string>& GetDefaultVariants() const override { return variants_; }
    // Together with the empty cache lookup below, this makes a resource look absent, even one that
    // was downloaded before.
    bool IsTemporaryResourceUpToDate(const std::string&, std::uint32_t) override { return false; }
    void DeleteTemporaryResource(const std::string&) override {}
    std::optional<std::string> GetCachedTemporaryResourcePath(const std::string&) override { return std::nullopt; }

    // Configured resources and loaders: the cross-promotion system uses none of them.
    std::shared_ptr<Assets::IAssetRequest> GetCurrentDownloadRequest(const Assets::ResourceKey&) override {
        return nullptr;
    }
    void CancelDownload(const Assets::ResourceKey&) override {}
    bool IsResourceUpToDate(const Assets::ResourceKey&) override { return false; }
    void DeleteCachedResource(const Assets::ResourceKey&) override {}
    std::string GetCachedResourcePath(const Assets::ResourceKey&) override { return {}; }
    void DownloadResource(const Assets::ResourceKey&, ProgressCallback, RequestCallback, RequestCallback) override {}
    std::shared_ptr<Assets::ITextureRequest> LoadTexture(const Assets::ResourceKey&, TextureCallback,
                                                         TextureCallback) override {
        return nullptr;
    }
    std::shared_ptr<Assets::IBundleRequest> LoadBundle(const Assets::ResourceKey&, BundleCallback,
                                                       BundleCallback) override {
        return nullptr;
    }
    std::shared_ptr<Assets::ITextureRequest> LoadTemporaryTexture(const std::string&, std::uint32_t,
                                                                  const Assets::TextureLoadArgs&, TextureCallback,
                                                                  TextureCallback) override {
        return nullptr;
    }
    std::shared_ptr<Assets::IBundleRequest> LoadTemporaryBundle(const std::string&, std::uint32_t, BundleCallback,
                                                                BundleCallback) override {
        return nullptr;
    }

    using Assets::IAssetsService::DownloadTemporaryResource;
    std::shared_ptr<Assets::IAssetFileDownloadRequest> DownloadTemporaryResource(const std::string& url, std::uint32_t,
                                                                                 std::int64_t maxFileBytes,
                                                                                 ProgressCallback,
                                                                                 RequestCallback succeeded,
                                                                                 RequestCallback failed) override {
        // The mode and the failing set are read without the mutex, so a test sets them before
        // downloads start on other threads.
        const bool fails = failing.count(url) > 0;
        // For example, a URL ending in /creatives/a.png gives /local/a.png with status 0; the same
        // URL in the failing set gives an empty path, "scripted failure" and 404. No file is
        // written in either case.
        auto request = std::make_shared<FakeDownload>(url, fails ? "" : "/local/" + LastSegment(url),
                                                      fails ? "scripted failure" : "", fails ? 404 : 0);
        RequestCallback callback = fails ? failed : succeeded;
        // Captures by value: the answer may run after this call has returned, and the shared
        // pointer keeps the request alive until then.
        std::function<void()> answer = [callback, request] {
            if (callback) callback(request);
        };
        {
            // Recorded before the answer goes out, so a callback already finds its download in the
            // lists. The lock ends with this block: in AtOnce mode the callback runs on this
            // thread and may start another download, which would deadlock on the non-recursive
            // mutex.
            std::lock_guard lock(mutex_);
            started.push_back(url);
            // A repeated URL keeps its latest bound here, while the started list holds one entry
            // per call.
            bounds[url] = maxFileBytes;
        }
        switch (mode) {
            case AnswerMode::AtOnce: answer(); break;
            case AnswerMode::LaterOnMain: engine::MainThread::Post(answer); break;
            case AnswerMode::FromWorker: {
                std::lock_guard lock(mutex_);
                workers_.emplace_back(answer);
                break;
            }
            case AnswerMode::Held: {
                std::lock_guard lock(mutex_);
                // emplace keeps the first answer for a URL, so a second held request for the same
                // one is not stored.
                held_.emplace(url, answer);
                break;
            }
        }
        return request;
    }

    // Answers a held download.
    void Release(const std::string& url) {
        // The answer is taken out under the lock and called after it, so it may start further
        // downloads. Erasing it first means a second Release of the same URL does nothing, just
        // like an unknown URL.
        std::function<void()> answer;
        {
            std::lock_guard lock(mutex_);
            auto found = held_.find(url);
            if (found == held_.end()) return;
            answer = found->second;
            held_.erase(found);
        }
        answer();
    }
    void JoinWorkers() {
        // Joining happens without the lock, because a worker's callback may need it to start a
        // download, and both threads would then wait for each other. Threads added meanwhile land
        // in the emptied member and wait for the next call.
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& worker : workers) worker.join();
    }
    std::vector<std::string> Started() const {
        std::lock_guard lock(mutex_);
        return started;
    }
    // The largest file each started download was allowed to write.
    std::map<std::string, std::int64_t> Bounds() const {
        std::lock_guard lock(mutex_);
        return bounds;
    }

    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string comes
    // back; a trailing slash gives an empty name.
    static std::string LastSegment(const std::string& url) { return url.substr(url.find_last_of('/') + 1); }

    AnswerMode mode = AnswerMode::AtOnce;
    std::set<std::string> failing;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> started;
    std::map<std::string, std::int64_t> bounds;
    std::vector<std::string> variants_;
    std::vector<std::thread> workers_;
    std::map<std::string, std::function<void()>> held_;
};

class SetAdFilter : public IAdFilter {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    bool CanShowAd(const AdFilterArgs& args) override { return IsTargetAppNotInstalled(args); }
    std::string GetIosSchema(const AdFilterArgs&) override { return {}; }
    bool IsTargetAppNotInstalled(const AdFilterArgs& args) override {
        // CanShowAd comes through here as well, so one question counts once by either route. The
        // counter is atomic and can be read without the mutex.
        ++asked;
        std::lock_guard lock(mutex);
        return installed.count(args.bundleId) == 0;
    }
    // Guards the installed set; a test that changes the set while other threads may be asking has
    // to hold it.
    std::mutex mutex;
    std::set<std::string> installed;
    std::atomic<int> asked{0};
};

}  // namespace Mirelo::CrossPromo::Testing
