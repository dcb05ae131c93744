#pragma once
// Download requests of the asset cache: a file download into the cache that, once the file is
// there, writes its metadata and gives the file the extension of its content type; and the
// stand-in request for a download that failed before it began.
//
//   AssetFileDownloadRequest                   a download into the cache
//   FailedProcessingAssetFileDownloadRequest   done and failed from the start
//
// The file download delivers its events on the main thread, so everything here runs there.
// Requests are owned by std::shared_ptr (the callbacks receive the request itself).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "publisher/core/assets/AssetsTypes.h"
#include "publisher/core/web/FileDownloadRequest.h"

namespace Mirelo::Assets {

class AssetFileDownloadRequest : public IAssetFileDownloadRequest,
                                 public std::enable_shared_from_this<AssetFileDownloadRequest> {
public:
    // Downloads `url` into `relativeSavePath` of the persistent data folder, replacing what is
    // there. `replacedFileLocation` names an older cached copy of the same resource stored under
    // another extension: it goes once the new file is in place, and with a failed download. A
    // download that grows past `maxFileBytes` fails.
    static std::shared_ptr<AssetFileDownloadRequest> Create(
        std::string url, std::string relativeSavePath, std::uint32_t version, int timeout,
        std::optional<std::string> replacedFileLocation = {},
        std::int64_t maxFileBytes = FileDownloadRequest::DefaultMaxFileBytes);

    bool IsDone() const override { return isDone_; }
    bool IsSuccessful() const override { return isSuccessful_; }
    std::int32_t StatusCode() const override { return statusCode_; }
    void SetStatusCode(std::int32_t code) override { statusCode_ = code; }
    std::string Error() const override { return fileDownloadRequest_->Error(); }
    std::optional<std::string> DestinationPath() const override;
    std::optional<std::string> DownloadedFileLocation() const override { return downloadedFileLocation_; }
    std::string FileUrl() const override { return fileDownloadRequest_->fileUrl(); }
    void StartDownload(ProgressCallback progressChangedTo, RequestCallback succeeded, RequestCallback failed) override;
    void StartDownload() override { StartDownload(nullptr, nullptr, nullptr); }
    void CancelDownload() override { fileDownloadRequest_->CancelDownload(); }

    const std::string& relativeSavePath() const { return relativeSavePath_; }
    std::uint32_t version() const { return version_; }
    FileDownloadRequest& fileDownloadRequest() { return *fileDownloadRequest_; }

    // Marks a request that the cache already satisfies as done and successful, without any
    // download (its downloaded location stays absent).
    void CompleteFromCache();

private:
    AssetFileDownloadRequest(std::string url, std::string relativeSavePath, std::uint32_t version, int timeout,
                             std::optional<std::string> replacedFileLocation, std::int64_t maxFileBytes);

    void OnDownloadSucceeded();
    void OnDownloadFailed();
    void Finalize(bool success);

    std::shared_ptr<FileDownloadRequest> fileDownloadRequest_;
    std::string relativeSavePath_;
    std::uint32_t version_ = 0;
    std::optional<std::string> replacedFileLocation_;
    bool isDone_ = false;
    bool isSuccessful_ = false;
    std::int32_t statusCode_ = AssetsRequestStatusCode::Success;
    std::optional<std::string> downloadedFileLocation_;
    bool downloadStarted_ = false;
    RequestCallback successCallback_;
    RequestCallback failureCallback_;
    // Set while the download runs, so that a caller may drop its reference meanwhile.
    std::shared_ptr<AssetFileDownloadRequest> keepAlive_;
};

class FailedProcessingAssetFileDownloadRequest : public IAssetFileDownloadRequest {
public:
    explicit FailedProcessingAssetFileDownloadRequest(std::string fileUrl) : fileUrl_(std::move(fileUrl)) {}

    bool IsDone() const override { return true; }
    bool IsSuccessful() const override { return false; }
    std::int32_t StatusCode() const override { return statusCode_; }
    void SetStatusCode(std::int32_t code) override { statusCode_ = code; }
    std::string Error() const override { return "Request failed during processing."; }
    std::optional<std::string> DestinationPath() const override { return std::nullopt; }
    std::optional<std::string> DownloadedFileLocation() const override { return std::nullopt; }
    std::string FileUrl() const override { return fileUrl_; }
    void StartDownload(ProgressCallback, RequestCallback, RequestCallback) override {}
    void StartDownload() override {}
    void CancelDownload() override {}

private:
    std::int32_t statusCode_ = 0;
    std::string fileUrl_;
};

}  // namespace Mirelo::Assets
