#pragma once
// File downloads: one remote file into one local path, on the network workers, with progress,
// a stall time-out and coded failures.
//
// Sections:
//   1. FileDownloaderStatusCode: the codes and texts a download ends with
//   2. CoreWebClient: the transfer settings and what the last transfer answered
//   3. FileDownloadRequest: one download and its events
//   4. FileDownloadProcessor: hands a started download to the network workers
//
// A download is started once and completes exactly once, by success or by one failure; every
// failure is a Failed event with Error and StatusCode set, never an exception. Events are raised
// on the network worker unless DispatchEventsInMainThread routes them through the main-thread
// queue; listeners that touch engine objects must set it. The state a listener reads (progress,
// error, status) is written before the event is raised and is safe to read from any thread.
//
// A download is always owned by a std::shared_ptr (the Create functions): the running transfer
// keeps its request alive until the last event has been raised.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/net/HttpTypes.h"
#include "publisher/core/utilities/FileUtility.h"

namespace Mirelo {

// ---- 1. FileDownloaderStatusCode -----------------------------------------------------------------

struct FileDownloaderStatusCode {
    static constexpr std::int32_t Success = 0;
    static constexpr std::int32_t UnknownError = 1;
    static constexpr std::int32_t Timeout = 2;
    static constexpr std::int32_t FileSaveFailed = 100;
    static constexpr std::int32_t NoSpaceOnDisk = 101;
    static constexpr std::int32_t FileAlreadyExist = 102;
    static constexpr std::int32_t BadWebRequest = 400;
    static constexpr std::int32_t WebRequestCanceled = 401;
    static constexpr std::int32_t ServerError = 500;

    // The text of a code; empty for a code that has none.
    static std::string_view GetMessage(std::int32_t code);
    // Below 200 and from 300 up to 499 a bad request, 2xx success, 5xx a server error, and
    // anything from 600 on a bad request again.
    static std::int32_t AnalyzeHttpStatusCode(long httpStatus);
};

// ---- 2. CoreWebClient ----------------------------------------------------------------------------

// The transfer settings of one download and the reply it received. The reply is written by the
// network worker and may be read from any thread.
class CoreWebClient {
public:
    static constexpr int DefaultTimeout = 60000;

    // Milliseconds: the connect time-out, and the longest time without a received byte.
    std::atomic<int> timeout{DefaultTimeout};

    // The HTTP status of the remembered reply; 400 when no reply was received.
    long StatusCode() const;
    // A header of the remembered reply.
    std::optional<std::string> ResponseHeader(std::string_view name) const;
    bool HasResponse() const;
    // Asks a running transfer to stop; it then completes as cancelled.
    void CancelAsync() const { cancel_.Cancel(); }
    bool IsCancelRequested() const { return cancel_.IsCancelled(); }

    const engine::HttpCancelToken& CancelToken() const { return cancel_; }
    void RememberResponse(const engine::HttpResponse& response);

private:
    mutable std::mutex mutex_;
    bool hasResponse_ = false;
    long status_ = 0;
    engine::HttpHeaders headers_;
    engine::HttpCancelToken cancel_;
};

// ---- 3. FileDownloadRequest ----------------------------------------------------------------------

class FileDownloadRequest : public std::enable_shared_from_this<FileDownloadRequest> {
public:
    // A limit of our own: a hostile or broken server must not fill the disk. A download that
    // grows past it fails as a file-save failure.
    static constexpr std::int64_t DefaultMaxFileBytes = 512LL * 1024 * 1024;
    // A transfer that keeps delivering bytes may run past `timeout`, but not for ever.
    static constexpr std::int64_t MaxTransferMilliseconds = 2LL * 60 * 60 * 1000;

    // The default of DispatchEventsInMainThread for new downloads.
    static std::atomic<bool> DispatchEventsToMainThreadByDefault;

    // An absolute destination path.
    static std::shared_ptr<FileDownloadRequest> Create(std::string fileUrl, std::string destinationPath,
                                                       std::optional<int> timeout = std::nullopt);
    // A path relative to a folder; a path that would leave the folder leaves the destination
    // empty, and starting such a download fails.
    static std::shared_ptr<FileDownloadRequest> Create(std::string fileUrl, std::string_view destinationPath,
                                                       TargetDirectory targetDirectory,
                                                       std::optional<int> timeout = std::nullopt);
    // The file name of the address (its last path segment, without query) in a folder.
    static std::shared_ptr<FileDownloadRequest> Create(std::string fileUrl, TargetDirectory targetDirectory,
                                                       std::optional<int> timeout = std::nullopt);

    FileDownloadRequest(const FileDownloadRequest&) = delete;
    FileDownloadRequest& operator=(const FileDownloadRequest&) = delete;

    // Progress from 0 to 1 (0 while the size of the file is unknown).
    engine::SyncEvent<float> DownloadProgressChangedTo;
    engine::SyncEvent<> DownloadProgressChanged;
    engine::SyncEvent<> Succeded;
    engine::SyncEvent<> Failed;
    // After Succeded or Failed.
    engine::SyncEvent<> Executed;

    const std::string& fileUrl() const { return fileUrl_; }
    const std::string& destinationPath() const { return destinationPath_; }
    CoreWebClient& request() { return *request_; }
    const CoreWebClient& request() const { return *request_; }

    // Settings; change them before StartDownload.
    bool OverwriteIfExists = false;
    bool DispatchEventsInMainThread = DispatchEventsToMainThreadByDefault.load();
    std::int64_t MaxFileBytes = DefaultMaxFileBytes;

    float DownloadProgress() const { return progress_.load(); }
    bool Completed() const { return completed_.load(); }
    std::string Error() const;
    std::int32_t StatusCode() const { return statusCode_.load(); }

    // Checks the destination and queues the transfer; a refused start fails at once, on the
    // calling thread. A second start is ignored with an error.
    void StartDownload();
    // The running transfer stops and the download fails with status 401.
    void CancelDownload();

    // Runs the queued transfer (FileDownloadProcessor).
    void Run();

    // How a failed transfer maps to the failure the download reports (exposed for tests).
    struct FailureDescription {
        std::string message;
        std::int32_t statusCode = FileDownloaderStatusCode::UnknownError;
    };
    static FailureDescription DescribeFailure(const engine::HttpResponse& response, long clientStatus,
                                              bool tooLarge, std::int64_t maxFileBytes);
    // True for the error texts of a full disk.
    static bool IsDiskFullMessage(std::string_view message);

private:
    FileDownloadRequest(std::string fileUrl, std::string destinationPath, std::optional<int> timeout);

    void OnProgress(const engine::HttpProgress& progress);
    void OnCompleted(const engine::HttpResponse& response);
    void FailRequest(std::string errorMessage, std::int32_t statusCode);
    void Raise(engine::SyncEvent<>& event);

    std::string fileUrl_;
    std::string destinationPath_;
    std::shared_ptr<CoreWebClient> request_ = std::make_shared<CoreWebClient>();

    std::atomic<float> progress_{0.0f};
    std::atomic<bool> completed_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> tooLarge_{false};
    std::atomic<std::int32_t> statusCode_{0};
    mutable std::mutex errorMutex_;
    std::string error_;
};

// ---- 4. FileDownloadProcessor --------------------------------------------------------------------

class FileDownloadProcessor {
public:
    // Runs the download's transfer on a network worker.
    static void CreateRequest(const std::shared_ptr<FileDownloadRequest>& request);
};

}  // namespace Mirelo
