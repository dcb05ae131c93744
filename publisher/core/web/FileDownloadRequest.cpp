/*
 * Downloads one remote file to one local path and reports the outcome through events. The Create
 * functions settle the destination, StartDownload checks it and passes the request through
 * FileDownloadProcessor to Run, which submits the transfer; the transport then calls OnProgress
 * and OnCompleted. A refused start and a failed transfer both end in FailRequest, a good one at
 * the end of OnCompleted, and on either path the state is written before the events go out. The
 * size limit is tested while bytes arrive and again on the finished file. CoreWebClient holds the
 * time-out, the cancel token and the remembered reply that these steps share.
 */
#include "publisher/core/web/FileDownloadRequest.h"

// File downloads on the engine's network transport.
//
// Sections:
//   - FileDownloaderStatusCode
//   - CoreWebClient
//   - FileDownloadRequest: construction, start and cancel, the transfer and its outcome

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/net/HttpTransport.h"
#include "engine/resources/Files.h"
#include "engine/text/Format.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/threading/ThreadUtility.h"

namespace Mirelo {

namespace fs = std::filesystem;

// ---- FileDownloaderStatusCode --------------------------------------------------------------------

std::string_view FileDownloaderStatusCode::GetMessage(std::int32_t code) {
    // The returned views point at string literals, so they stay valid for the life of the program.
    switch (code) {
        case Success: return "File has been successfully downloaded.";
        case UnknownError: return "Unknown file downloading error.";
        case Timeout: return "Request timed out.";
        case FileSaveFailed: return "Unknown error while saving file on disk.";
        case NoSpaceOnDisk: return "Not enough space on disk to save file.";
        case FileAlreadyExist:
            return "Destination target file exists. Set OverwriteIfExists to true, if you want to enable file "
                   "overwrites";
        case BadWebRequest: return "Invalid web request.";
        case WebRequestCanceled: return "Web request has been cancelled.";
        case ServerError: return "Unknown server error.";
        default: return {};
    }
}

// The bounds are tested in rising order, so each line needs only its upper limit: 204 stops at the
// second test and gives Success, 302 and 404 stop at the third and give 400, 503 gives 500.
std::int32_t FileDownloaderStatusCode::AnalyzeHttpStatusCode(long httpStatus) {
    if (httpStatus < 200) return BadWebRequest;
    if (httpStatus < 300) return Success;
    if (httpStatus < 500) return BadWebRequest;
    if (httpStatus < 600) return ServerError;
    return BadWebRequest;
}

// ---- CoreWebClient -------------------------------------------------------------------------------

long CoreWebClient::StatusCode() const {
    std::lock_guard lock(mutex_);
    // The 400 is what later classifies a failure without a reply: AnalyzeHttpStatusCode(400) gives
    // BadWebRequest.
    return hasResponse_ && status_ > 0 ? status_ : 400;
}

std::optional<std::string> CoreWebClient::ResponseHeader(std::string_view name) const {
    // The network worker may be replacing headers_ in RememberResponse, so the lookup holds the
    // same lock.
    std::lock_guard lock(mutex_);
    return headers_.Get(name);
}

bool CoreWebClient::HasResponse() const {
    std::lock_guard lock(mutex_);
    return hasResponse_;
}

void CoreWebClient::RememberResponse(const engine::HttpResponse& response) {
    // One lock spans all three fields, so no reader sees a new status beside old headers within
    // one call. Two separate getter calls may still fall on either side of an update.
    std::lock_guard lock(mutex_);
    // A transfer that never got a reply (refused, dropped before the status line) leaves
    // nothing to remember: the status then reads as 400.
    hasResponse_ = response.status > 0;
    status_ = response.status;
    headers_ = response.headers;
}

// ---- FileDownloadRequest: construction -----------------------------------------------------------

std::atomic<bool> FileDownloadRequest::DispatchEventsToMainThreadByDefault{false};

namespace {

// The last path segment of an address, without its query or fragment.
std::string FileNameOfUrl(std::string_view url) {
    // The scheme goes first because its own slashes would otherwise count as the start of the
    // path.
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    // The query must be cut before any slash is looked for, as it may hold slashes itself:
    // "host/a.zip?p=x/y" has to give "a.zip", not "y".
    if (const auto cut = url.find_first_of("?#"); cut != std::string_view::npos) url = url.substr(0, cut);
    const auto slash = url.find('/');
    // An address with only a host has no file name; returning empty keeps the host from being used
    // as one.
    if (slash == std::string_view::npos) return {};
    url.remove_prefix(slash);
    // With "/a/b.zip" left, the last slash is at 2 and the name starts at 3, "b.zip". A path that
    // ends in a slash gives an empty name.
    return std::string(url.substr(url.rfind('/') + 1));
}

// The platform codes of a full disk, as HRESULTs (handle-disk-full and disk-full) or as errno.
bool IsDiskFullCode(int code) {
    // HRESULTs of failures have the top bit set and are negative in an int (0x80070070 is held as
    // -2147024784), so they are compared as unsigned values.
    const auto value = static_cast<std::uint32_t>(code);
    return code == ENOSPC || value == 0x80070027u || value == 0x80070070u;
}

// The comparison with std::errc lets the error's category translate its own code; the second test
// looks at the raw number whatever the category is.
bool IsDiskFullError(const std::error_code& error) {
    return error == std::errc::no_space_on_device || IsDiskFullCode(error.value());
}

// A folder whose path is not known yet resolves to a relative path, which would land in the
// working directory: such a destination counts as none.
std::string AbsoluteOrEmpty(std::string path) {
    return !path.empty() && engine::PathFromUtf8(path).is_absolute() ? path : std::string();
}

}  // namespace

FileDownloadRequest::FileDownloadRequest(std::string fileUrl, std::string destinationPath, std::optional<int> timeout)
    : fileUrl_(std::move(fileUrl)), destinationPath_(std::move(destinationPath)) {
    // Without a value the client keeps its DefaultTimeout of 60000 ms. request_ already exists
    // here, because its member initializer runs before the constructor body.
    if (timeout) request_->timeout = *timeout;
}

std::shared_ptr<FileDownloadRequest> FileDownloadRequest::Create(std::string fileUrl, std::string destinationPath,
                                                                 std::optional<int> timeout) {
    // The constructor is private, out of reach of std::make_shared, hence the plain new. The other
    // two overloads end here with a path that is absolute or empty; this one stores the path as
    // given.
    return std::shared_ptr<FileDownloadRequest>(
        new FileDownloadRequest(std::move(fileUrl), std::move(destinationPath), timeout));
}

std::shared_ptr<FileDownloadRequest> FileDownloadRequest::Create(std::string fileUrl,
                                                                 std::string_view destinationPath,
                                                                 TargetDirectory targetDirectory,
                                                                 std::optional<int> timeout) {
    // A refused path does not stop the creation: it becomes an empty destination, which
    // StartDownload turns into a Failed event. For Global the relative-path test is skipped, and
    // AbsoluteOrEmpty alone decides.
    std::string path = FileUtility::IsSafeRelativePath(destinationPath) || targetDirectory == TargetDirectory::Global
                           ? FileUtility::GetGlobalPathToFile(destinationPath, targetDirectory)
                           : std::string();
    return Create(std::move(fileUrl), AbsoluteOrEmpty(std::move(path)), timeout);
}

std::shared_ptr<FileDownloadRequest> FileDownloadRequest::Create(std::string fileUrl, TargetDirectory targetDirectory,
                                                                 std::optional<int> timeout) {
    // The name comes from the address, so it is outside input: anything but one plain file
    // name (an empty segment, "..", an encoded separator left as is) gives no destination.
    const std::string name = FileNameOfUrl(fileUrl);
    std::string path =
        FileUtility::IsPlainName(name) && name != ".." ? FileUtility::GetGlobalPathToFile(name, targetDirectory) : "";
    // fileUrl may be moved from only now, after the name has been read out of it.
    return Create(std::move(fileUrl), AbsoluteOrEmpty(std::move(path)), timeout);
}

std::string FileDownloadRequest::Error() const {
    // A string cannot be atomic like the progress and the status code, so it is copied out under
    // its own lock.
    std::lock_guard lock(errorMutex_);
    return error_;
}

// ---- FileDownloadRequest: start and cancel -------------------------------------------------------

void FileDownloadRequest::StartDownload() {
    // exchange returns the old value, so of two threads starting at once just one gets past. The
    // flag is not reset: a download that the checks below refuse cannot be started again and needs
    // a new request.
    if (started_.exchange(true)) {
        Log::Error("FileDownloadRequest.StartDownload: the download has already been started.");
        return;
    }
    if (destinationPath_.empty()) {
        FailRequest("IOException: The destination path is empty or leaves its folder.",
                    FileDownloaderStatusCode::UnknownError);
        return;
    }
    const fs::path destination = engine::PathFromUtf8(destinationPath_);
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be queried counts as
    // absent here.
    if (!OverwriteIfExists && fs::exists(destination, error)) {
        FailRequest(engine::Format("Destination target file ({0}) exists. Set OverwriteIfExists to true, if you want "
                                   "to enable file overwrites.",
                                   destinationPath_),
                    FileDownloaderStatusCode::FileAlreadyExist);
        return;
    }
    // Drops what the query above may have left, so that the test below judges the folder step
    // alone.
    error.clear();
    if (destination.has_parent_path() && !fs::exists(destination.parent_path(), error)) {
        // Creates all missing levels of the path, not just the last one.
        fs::create_directories(destination.parent_path(), error);
    }
    if (error) {
        // A full disk gets its own code, 101, so listeners can tell it from other folder errors,
        // which end as UnknownError.
        if (IsDiskFullError(error)) {
            Log::ErrorFormat("Can't start download, because disk is full. HResult: {0}, Message: {1} ",
                             error.value(), error.message());
            FailRequest("There is no space on the disk.", FileDownloaderStatusCode::NoSpaceOnDisk);
        } else {
            FailRequest("IOException: " + error.message(), FileDownloaderStatusCode::UnknownError);
        }
        return;
    }
    // shared_from_this needs an owning shared_ptr, which the private constructor and the Create
    // functions ensure.
    FileDownloadProcessor::CreateRequest(shared_from_this());
}

// No state of the download changes here. The failure is set later, when the transport reports the
// cancelled transfer to OnCompleted.
void FileDownloadRequest::CancelDownload() { request_->CancelAsync(); }

// ---- FileDownloadRequest: the transfer -----------------------------------------------------------

void FileDownloadProcessor::CreateRequest(const std::shared_ptr<FileDownloadRequest>& request) {
    if (request) request->Run();
}

void FileDownloadRequest::Run() {
    // A time-out of zero or below becomes 1 ms.
    const int timeout = std::max(1, request_->timeout.load());
    engine::HttpRequest http;
    http.method = engine::HttpMethod::Get;
    http.url = fileUrl_;
    http.downloadPath = engine::PathFromUtf8(destinationPath_);
    http.connectTimeout = std::chrono::milliseconds(timeout);
    // The stall time-out is the download's time-out: it ends a transfer only when no byte has
    // arrived for the whole of it, so a slow but steady download runs on.
    http.stallTimeout = std::chrono::milliseconds(timeout);
    // The total limit is two hours (7200000 ms) or the time-out if that is longer, so it never
    // undercuts the stall limit. The explicit type is needed because the two arguments differ in
    // type.
    http.totalTimeout = std::chrono::milliseconds(std::max<std::int64_t>(MaxTransferMilliseconds, timeout));
    http.cancel = request_->CancelToken();
    // The progress handler holds the request weakly and does nothing once it is gone; the
    // completion handler below holds it strongly and so keeps it alive until the outcome has been
    // handled.
    std::weak_ptr<FileDownloadRequest> weak = weak_from_this();
    http.onProgress = [weak](const engine::HttpProgress& progress) {
        if (auto self = weak.lock()) self->OnProgress(progress);
    };
    auto self = shared_from_this();
    engine::HttpTransport::Submit(std::move(http), [self](engine::HttpResponse response) {
        self->OnCompleted(response);
    });
}

void FileDownloadRequest::OnProgress(const engine::HttpProgress& progress) {
    // A report that arrives after the end must not overwrite the final progress.
    if (completed_) return;
    if (progress.bytesReceived > MaxFileBytes) {
        // The flag must be set before the cancel: the transfer then ends as cancelled, and only
        // the flag makes DescribeFailure report the size instead. A file of exactly MaxFileBytes
        // is still allowed.
        tooLarge_ = true;
        request_->CancelAsync();
        return;
    }
    // The client reports whole percents, as the listeners have always seen them.
    const int percent = static_cast<int>(progress.Fraction() * 100.0f);
    // The cast above cuts off the fraction, so 0.678 becomes 67 and is stored as 0.67.
    progress_ = static_cast<float>(percent) / 100.0f;
    Raise(DownloadProgressChanged);
    if (DownloadProgressChangedTo.Count() == 0) return;
    // The value is fixed now, so a call queued for the main thread delivers the progress of its
    // own report even when progress_ has moved on by then.
    const float value = progress_.load();
    if (DispatchEventsInMainThread) {
        // The queued call uses an event that is a member of this request, so it has to keep the
        // request alive.
        auto self = shared_from_this();
        ThreadUtility::ExecuteOnMainThread([self, value] { self->DownloadProgressChangedTo.Invoke(value); });
    } else {
        DownloadProgressChangedTo.Invoke(value);
    }
}

bool FileDownloadRequest::IsDiskFullMessage(std::string_view message) {
    // The match is case-sensitive and may be anywhere in the message, since the system text
    // usually comes with other words around it.
    return message.find("No space left on device") != std::string_view::npos;
}

FileDownloadRequest::FailureDescription FileDownloadRequest::DescribeFailure(const engine::HttpResponse& response,
                                                                             long clientStatus, bool tooLarge,
                                                                             std::int64_t maxFileBytes) {
    using Code = FileDownloaderStatusCode;
    // Tested before the transport's verdict, because an oversized download may arrive here as
    // cancelled or even as a success.
    if (tooLarge) {
        return {engine::Format("Unhandled IO exception during file download.\nThe file is larger than {0} bytes. ",
                               maxFileBytes),
                Code::FileSaveFailed};
    }
    switch (response.error) {
        case engine::HttpErrorKind::Success: return {{}, Code::Success};
        case engine::HttpErrorKind::Cancelled: return {"Request has been cancelled.", Code::WebRequestCanceled};
        case engine::HttpErrorKind::Timeout:
            return {std::string(Code::GetMessage(Code::Timeout)), Code::Timeout};
        case engine::HttpErrorKind::DataProcessingError:
            // A disk that fills up during the transfer is known only by the text of the message,
            // not by an error kind of its own.
            if (IsDiskFullMessage(response.errorMessage)) {
                return {"There is no space on the disk to download the file", Code::NoSpaceOnDisk};
            }
            return {engine::Format("Unhandled IO exception during file download.\n{0} ", response.errorMessage),
                    Code::FileSaveFailed};
        case engine::HttpErrorKind::ProtocolError:
            // The text shows the server's own status while the code is a coarse class: 503 gives
            // "(503)" in the message and ServerError (500) as the code.
            if (response.status >= 400) {
                return {engine::Format("The remote server returned an error: ({0}).", response.status),
                        Code::AnalyzeHttpStatusCode(clientStatus)};
            }
            return {response.errorMessage, Code::AnalyzeHttpStatusCode(clientStatus)};
        case engine::HttpErrorKind::ConnectionError:
        default: return {response.errorMessage, Code::AnalyzeHttpStatusCode(clientStatus)};
    }
}

void FileDownloadRequest::OnCompleted(const engine::HttpResponse& response) {
    // Comes first because StatusCode() below reads the remembered reply, and listeners may ask for
    // its headers.
    request_->RememberResponse(response);
    if (completed_) return;
    if (response.ok()) {
        // The progress reports may come too seldom to stop a fast transfer in time: a file that
        // arrived past the limit is taken away again and the download fails.
        std::error_code error;
        const auto size = std::filesystem::file_size(engine::PathFromUtf8(destinationPath_), error);
        // On an error file_size returns a meaningless huge value, so the size counts only when the
        // query worked.
        if (!error && static_cast<std::int64_t>(size) > MaxFileBytes) tooLarge_ = true;
        // Also covers a transfer that finished before the cancel from OnProgress took hold. The
        // result of the removal is not looked at, as the download fails either way.
        if (tooLarge_) std::filesystem::remove(engine::PathFromUtf8(destinationPath_), error);
    }
    if (response.ok() && !tooLarge_) {
        // The last report may have been lower, or 0 when the size was unknown.
        progress_ = 1.0f;
        statusCode_ = FileDownloaderStatusCode::Success;
        // Written after progress and status, so a thread that sees Completed() also sees the final
        // values.
        completed_ = true;
        Raise(Succeded);
        Raise(Executed);
        return;
    }
    const FailureDescription failure =
        DescribeFailure(response, request_->StatusCode(), tooLarge_.load(), MaxFileBytes);
    if (failure.statusCode == FileDownloaderStatusCode::NoSpaceOnDisk) {
        Log::Error("Can't start download, because disk is full");
    }
    // A failed transfer leaves nothing at the destination (the transport writes beside it and
    // renames only on success), so there is no partial file to clean up here.
    FailRequest(failure.message, failure.statusCode);
}

void FileDownloadRequest::FailRequest(std::string errorMessage, std::int32_t statusCode) {
    {
        // The lock ends with this block: a Failed listener that calls Error() would otherwise wait
        // for a mutex its own thread holds.
        std::lock_guard lock(errorMutex_);
        error_ = std::move(errorMessage);
    }
    // A failure must not carry the success code. It could come up when a connection breaks after a
    // 200 was received: AnalyzeHttpStatusCode(200) gives 0, which becomes UnknownError here.
    statusCode_ = statusCode == FileDownloaderStatusCode::Success ? FileDownloaderStatusCode::UnknownError : statusCode;
    completed_ = true;
    Raise(Failed);
    Raise(Executed);
}

void FileDownloadRequest::Raise(engine::SyncEvent<>& event) {
    // The event is a member of this request, so a shared pointer to the request goes along with
    // it.
    ThreadUtility::RaiseEvent(event, DispatchEventsInMainThread, shared_from_this());
}

}  // namespace Mirelo
