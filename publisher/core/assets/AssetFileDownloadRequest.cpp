/*
 * Runs one download into the cache and turns its result into a cache entry. StartDownload hooks
 * the success and failure handlers to the wrapped file download, which writes to a base name that
 * has no extension yet. On success the metadata is written first, then the file is renamed to
 * carry its content type's extension, and last an older copy under another name is removed. On
 * failure the partial entry and the older copy are both deleted. Both handlers take over the
 * self-reference and the stored callbacks, and settle the outcome before calling back.
 */
#include "publisher/core/assets/AssetFileDownloadRequest.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/resources/Files.h"
#include "publisher/core/assets/AssetCache.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Errors.h"

namespace Mirelo::Assets {

namespace {

// A refused path becomes an empty string, which the constructor passes on as the destination and
// DestinationPath reports as absent.
std::string AbsoluteOrEmpty(std::string_view relativePath) {
    auto absolute = AssetCache::AbsolutePath(relativePath);
    return absolute ? engine::PathToUtf8(*absolute) : std::string();
}

}  // namespace

AssetFileDownloadRequest::AssetFileDownloadRequest(std::string url, std::string relativeSavePath, std::uint32_t version,
                                                   int timeout, std::optional<std::string> replacedFileLocation,
                                                   std::int64_t maxFileBytes)
    : relativeSavePath_(std::move(relativeSavePath)),
      version_(version),
      replacedFileLocation_(std::move(replacedFileLocation)) {
    // A save path that leaves the cache gives the download no destination, so it fails at its
    // start instead of writing anywhere.
    fileDownloadRequest_ = FileDownloadRequest::Create(std::move(url), AbsoluteOrEmpty(relativeSavePath_), timeout);
    fileDownloadRequest_->DispatchEventsInMainThread = true;
    // The base name can already be taken, since a file whose content type gives no extension stays
    // there after its download.
    fileDownloadRequest_->OverwriteIfExists = true;
    fileDownloadRequest_->MaxFileBytes = maxFileBytes;
}

std::shared_ptr<AssetFileDownloadRequest> AssetFileDownloadRequest::Create(
    std::string url, std::string relativeSavePath, std::uint32_t version, int timeout,
    std::optional<std::string> replacedFileLocation, std::int64_t maxFileBytes) {
    // The constructor is private, so std::make_shared cannot reach it. Shared ownership is
    // required because StartDownload calls shared_from_this.
    return std::shared_ptr<AssetFileDownloadRequest>(new AssetFileDownloadRequest(
        std::move(url), std::move(relativeSavePath), version, timeout, std::move(replacedFileLocation), maxFileBytes));
}

std::optional<std::string> AssetFileDownloadRequest::DestinationPath() const {
    std::string path = AbsoluteOrEmpty(relativeSavePath_);
    if (path.empty()) return std::nullopt;
    return path;
}

void AssetFileDownloadRequest::CompleteFromCache() {
    isDone_ = true;
    isSuccessful_ = true;
    statusCode_ = AssetsRequestStatusCode::Success;
}

void AssetFileDownloadRequest::StartDownload(ProgressCallback progressChangedTo, RequestCallback succeeded,
                                             RequestCallback failed) {
    // Tested before the started flag, so a request completed from the cache is refused here too. A
    // refused call drops its callbacks without running them.
    if (isDone_) {
        Log::Error("The download process has already been finalized.");
        return;
    }
    if (downloadStarted_) {
        Log::Error("The download process has already been started");
        return;
    }
    downloadStarted_ = true;
    successCallback_ = std::move(succeeded);
    failureCallback_ = std::move(failed);
    if (progressChangedTo) fileDownloadRequest_->DownloadProgressChangedTo.Add(std::move(progressChangedTo));
    // The download holds its listeners, and this request holds the download: the listeners
    // keep a weak reference so that the pair does not keep itself alive.
    std::weak_ptr<AssetFileDownloadRequest> weak = weak_from_this();
    fileDownloadRequest_->Succeded.Add([weak] {
        if (auto self = weak.lock()) self->OnDownloadSucceeded();
    });
    fileDownloadRequest_->Failed.Add([weak] {
        if (auto self = weak.lock()) self->OnDownloadFailed();
    });
    // The running transfer keeps the download alive, but nothing else keeps this request: the
    // callbacks below are its owner until the download has ended.
    keepAlive_ = shared_from_this();
    // Comes last because a handler that ran during this call would need the callbacks and
    // keepAlive_ already in place.
    fileDownloadRequest_->StartDownload();
}

void AssetFileDownloadRequest::OnDownloadSucceeded() {
    // The local reference keeps this object alive until the handler returns, even if the caller
    // has dropped its own.
    auto self = std::move(keepAlive_);
    // Each callback runs once; letting go of both breaks any cycle through what they hold.
    RequestCallback succeeded = std::exchange(successCallback_, nullptr);
    RequestCallback failed = std::exchange(failureCallback_, nullptr);
    const std::string mimeType = fileDownloadRequest_->request().ResponseHeader("Content-Type").value_or("");
    const std::string extension(ExtensionForContentType(mimeType));
    try {
        // Must precede the rename, because CreateFileMeta throws when no file is at the path. For
        // "Temp/a_5" and ".png" the metadata is "Temp/a_5.meta" and the file ends up as
        // "Temp/a_5.png".
        AssetCache::CreateFileMeta(relativeSavePath_, version_, mimeType, extension);
    } catch (const InvalidOperationException&) {
        Log::ErrorFormat("Could not create meta file for asset '{0}' in version '{1}'. The file might be corrupted.",
                         relativeSavePath_, version_);
        Finalize(false);
        if (failed) failed(self);
        return;
    }
    if (!extension.empty()) {
        const std::string target = relativeSavePath_ + extension;
        auto from = AssetCache::AbsolutePath(relativeSavePath_);
        auto to = AssetCache::AbsolutePath(target);
        std::error_code error;
        // The error_code overload reports failure without throwing, and a file already at the
        // target is replaced.
        if (from && to) std::filesystem::rename(*from, *to, error);
        if (!from || !to || error) {
            Log::ErrorFormat("Could not create meta file for asset '{0}' in version '{1}'. The file might be corrupted.",
                             relativeSavePath_, version_);
            AssetCache::DeleteFile(relativeSavePath_, true);
            Finalize(false);
            if (failed) failed(self);
            return;
        }
        relativeSavePath_ = target;
    }
    // With an old and new name of "Temp/a_5.png" the rename has already replaced the old copy, so
    // removing it would delete the new file; an old "Temp/a_5.jpg" is removed.
    if (replacedFileLocation_ && *replacedFileLocation_ != relativeSavePath_) {
        // Only the old file: its metadata file is the one just written.
        if (auto old = AssetCache::AbsolutePath(*replacedFileLocation_)) {
            std::error_code ignored;
            std::filesystem::remove(*old, ignored);
        }
    }
    downloadedFileLocation_ = relativeSavePath_;
    Finalize(true);
    if (succeeded) succeeded(self);
}

void AssetFileDownloadRequest::OnDownloadFailed() {
    auto self = std::move(keepAlive_);
    RequestCallback failed = std::exchange(failureCallback_, nullptr);
    successCallback_ = nullptr;
    // The path is still the base name here, since only the success handler appends an extension.
    AssetCache::DeleteFile(relativeSavePath_, true);
    if (replacedFileLocation_) AssetCache::DeleteFile(*replacedFileLocation_, true);
    Finalize(false);
    if (failed) failed(self);
}

// The status comes from the transfer even when a later cache step failed, so isSuccessful_ is what
// tells the outcome.
void AssetFileDownloadRequest::Finalize(bool success) {
    isDone_ = true;
    isSuccessful_ = success;
    statusCode_ = AssetsRequestStatusCode::AnalyzeFileDownloaderStatusCode(fileDownloadRequest_->StatusCode());
}

}  // namespace Mirelo::Assets
