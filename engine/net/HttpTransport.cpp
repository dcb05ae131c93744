#include "engine/net/HttpTransport.h"

// Sections:
//   1. Process-wide state: curl's global init and the worker pool
//   2. Checks on what the caller asked for (scheme, headers)
//   3. Transfer context and libcurl callbacks (headers, body, progress)
//   4. Perform: set up one easy handle, run it, classify the outcome; same-origin redirects
//   5. Submit

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "engine/core/Guard.h"
#include "engine/core/MainThread.h"

namespace engine {
namespace {

// ---- 1. Process-wide state --------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

long ClampedMillis(std::chrono::milliseconds value, std::chrono::milliseconds fallback) {
    return static_cast<long>(value.count() > 0 ? value.count() : fallback.count());
}

Clock::time_point DeadlineOf(const HttpRequest& request, Clock::time_point sent) {
    return sent + std::chrono::milliseconds(ClampedMillis(request.totalTimeout, kDefaultTotalTimeout));
}

struct QueuedTransfer {
    HttpRequest request;
    std::function<void(HttpResponse)> done;
    Clock::time_point deadline;
    bool longTransfer = false;
};

HttpResponse QueuedTooLong(const HttpRequest& request) {
    HttpResponse response;
    response.error = HttpErrorKind::Timeout;
    response.errorMessage = "Timed out after " +
                            std::to_string(ClampedMillis(request.totalTimeout, kDefaultTotalTimeout)) +
                            " ms waiting for a network worker";
    return response;
}

// curl_global_init is not thread-safe and must run before any handle exists; cleanup must run
// after the last worker stopped. One object owns both so their order cannot go wrong.
//
// The pool: requests and long downloads wait in two queues. A worker takes a request first, and
// a download only while fewer than kDownloadLane downloads run. When work arrives that no idle
// worker can take, another worker starts (up to kMaxWorkers); the extra ones end after a while
// without work. A watch thread fails every queued transfer whose deadline passes before a worker
// took it, so a request never waits past its time-out, whatever the pool is doing.
class NetRuntime {
public:
    static NetRuntime& Get() {
        static NetRuntime runtime;
        return runtime;
    }

    void Enqueue(QueuedTransfer job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (!watcher_.joinable()) watcher_ = std::thread([this] { RunWatcher(); });
            (job.longTransfer ? downloads_ : requests_).push_back(std::move(job));
            JoinFinishedWorkers();
            if (idle_ < RunnableCount() && static_cast<int>(workers_.size()) < HttpTransport::kMaxWorkers) {
                workers_.emplace_back([this] { RunWorker(); });
            }
        }
        wake_.notify_one();
        watchWake_.notify_one();
    }

    bool ShuttingDown() const { return shuttingDown_.load(std::memory_order_relaxed); }

private:
    static constexpr auto kIdleEnd = std::chrono::seconds(10);

    NetRuntime() {
        // Completions hand results to the main-thread queue; touching it first makes it outlive
        // this object (statics are destroyed in reverse order), so a late completion never posts
        // into a queue that is gone.
        MainThread::Pending();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }

    ~NetRuntime() {
        // Running transfers see the flag in their next progress step and end early; their
        // completions are not called, since whatever they would notify may already be gone.
        shuttingDown_.store(true);
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            requests_.clear();
            downloads_.clear();
        }
        wake_.notify_all();
        watchWake_.notify_all();
        for (auto& worker : workers_) worker.join();
        if (watcher_.joinable()) watcher_.join();
        curl_global_cleanup();
    }

    // Queued transfers a worker could take now. Called with the lock held.
    int RunnableCount() const {
        const int downloadPlaces = std::max(0, HttpTransport::kDownloadLane - runningDownloads_);
        return static_cast<int>(requests_.size()) +
               std::min(static_cast<int>(downloads_.size()), downloadPlaces);
    }

    // Called with the lock held.
    bool TakeNext(QueuedTransfer& job) {
        if (!requests_.empty()) {
            job = std::move(requests_.front());
            requests_.pop_front();
            return true;
        }
        if (!downloads_.empty() && runningDownloads_ < HttpTransport::kDownloadLane) {
            job = std::move(downloads_.front());
            downloads_.pop_front();
            ++runningDownloads_;
            return true;
        }
        return false;
    }

    // Threads of workers that ended for lack of work. Called with the lock held.
    void JoinFinishedWorkers() {
        for (const auto id : finished_) {
            const auto it = std::find_if(workers_.begin(), workers_.end(),
                                         [id](const std::thread& t) { return t.get_id() == id; });
            if (it == workers_.end()) continue;
            it->join();
            workers_.erase(it);
        }
        finished_.clear();
    }

    void RunWorker() {
        for (;;) {
            QueuedTransfer job;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                for (;;) {
                    if (stopping_) {
                        --idle_;
                        return;
                    }
                    if (TakeNext(job)) break;
                    const bool timedOut = wake_.wait_for(lock, kIdleEnd) == std::cv_status::timeout;
                    const int live = static_cast<int>(workers_.size() - finished_.size());
                    if (timedOut && !stopping_ && RunnableCount() == 0 && live > HttpTransport::kWorkerCount) {
                        --idle_;
                        finished_.push_back(std::this_thread::get_id());
                        return;
                    }
                }
                --idle_;
            }
            HttpResponse response = HttpTransport::Perform(job.request, job.deadline);
            if (job.longTransfer) {
                {
                    std::lock_guard lock(mutex_);
                    --runningDownloads_;
                }
                // A place in the download lane is free for a download still waiting.
                wake_.notify_one();
            }
            Complete(job, std::move(response));
        }
    }

    void Complete(QueuedTransfer& job, HttpResponse response) {
        if (ShuttingDown() || !job.done) return;
        Guard("HTTP completion", [&] { job.done(std::move(response)); });
    }

    // Removes the queued transfers whose deadline has passed from `queue` into `expired`, and
    // lowers `next` to the earliest deadline still waiting. Called with the lock held.
    static void TakeExpired(std::deque<QueuedTransfer>& queue, Clock::time_point now,
                            std::vector<QueuedTransfer>& expired, Clock::time_point& next) {
        for (auto it = queue.begin(); it != queue.end();) {
            if (it->deadline <= now) {
                expired.push_back(std::move(*it));
                it = queue.erase(it);
            } else {
                next = std::min(next, it->deadline);
                ++it;
            }
        }
    }

    void RunWatcher() {
        std::vector<QueuedTransfer> expired;
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            auto next = Clock::time_point::max();
            TakeExpired(requests_, Clock::now(), expired, next);
            TakeExpired(downloads_, Clock::now(), expired, next);
            if (!expired.empty()) {
                lock.unlock();
                for (auto& job : expired) Complete(job, QueuedTooLong(job.request));
                expired.clear();
                lock.lock();
                continue;
            }
            if (next == Clock::time_point::max()) {
                watchWake_.wait(lock);
            } else {
                watchWake_.wait_until(lock, next);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable watchWake_;
    std::deque<QueuedTransfer> requests_;
    std::deque<QueuedTransfer> downloads_;
    std::vector<std::thread> workers_;
    std::vector<std::thread::id> finished_;
    std::thread watcher_;
    int idle_ = 0;
    int runningDownloads_ = 0;
    bool stopping_ = false;
    std::atomic<bool> shuttingDown_{false};
};

// ---- 2. Checks on what the caller asked for ---------------------------------------------------

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool IsTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127) return false;
    return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

// A header from outside input must not be able to smuggle extra header lines onto the wire.
bool IsValidHeader(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!IsTokenChar(c)) return false;
    }
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// ---- 3. Transfer context and libcurl callbacks ------------------------------------------------

enum class AbortReason { None, Cancelled, Stalled, Shutdown, BodyTooLarge, WriteFailed, TimedOut };

struct Transfer {
    Transfer(const HttpRequest& request, HttpResponse& response, CURL* curl, Clock::time_point deadline)
        : request(request), response(response), curl(curl), deadline(deadline) {}

    const HttpRequest& request;
    HttpResponse& response;
    CURL* curl;
    // The end of the total time-out. libcurl keeps it between reads; the body callback keeps it
    // too, since decoding one compressed read can take long enough to matter.
    Clock::time_point deadline;

    // Streaming to a file: decided per reply, once its status is known.
    bool sinkDecided = false;
    bool toFile = false;
    std::FILE* file = nullptr;
    std::filesystem::path tempPath;
    std::string fileError;

    AbortReason abort = AbortReason::None;
    std::int64_t lastReportedBytes = -1;
    std::int64_t bodyBytes = 0;
    std::chrono::steady_clock::time_point lastByteTime = std::chrono::steady_clock::now();

    void CloseFile() {
        if (file != nullptr) {
            if (std::fclose(file) != 0 && fileError.empty()) fileError = "closing the file failed";
            file = nullptr;
        }
    }

    void DiscardFile() {
        CloseFile();
        if (!tempPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(tempPath, ignored);
            tempPath.clear();
        }
    }
};

constexpr std::string_view kPartialMarker = ".part-";

std::filesystem::path MakeTempPath(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    auto name = target.filename().string();
    name += std::string(kPartialMarker) + std::to_string(random() % 1000000u) + "-" + std::to_string(++counter);
    return target.parent_path() / name;
}

bool OpenTempFile(Transfer& t) {
    const auto& target = t.request.downloadPath;
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
        t.fileError = "cannot create folder " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    t.tempPath = MakeTempPath(target);
    t.file = std::fopen(t.tempPath.c_str(), "wb");
    if (t.file == nullptr) {
        t.fileError = "cannot open " + t.tempPath.string() + " for writing";
        t.tempPath.clear();
        return false;
    }
    return true;
}

std::string TrimSpace(std::string_view s) {
    const auto begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    const auto end = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(begin, end - begin + 1));
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new reply begins (an interim 100, or the next hop of a redirect): only the last
        // reply's headers and body belong to the response.
        t.response.headers.Clear();
        t.response.body.clear();
        t.bodyBytes = 0;
        t.sinkDecided = false;
        t.toFile = false;
        t.DiscardFile();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        t.response.headers.Add(TrimSpace(line.substr(0, colon)), TrimSpace(line.substr(colon + 1)));
    }
    return size * count;
}

size_t OnBodyBytes(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (!t.sinkDecided) {
        t.sinkDecided = true;
        long status = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
        t.toFile = !t.request.downloadPath.empty() && status >= 200 && status < 300;
        if (t.toFile && !OpenTempFile(t)) {
            t.abort = AbortReason::WriteFailed;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    // The bytes counted here are the decoded ones, so the size limit holds for what a
    // compressed reply inflates to.
    t.bodyBytes += static_cast<std::int64_t>(length);
    if (Clock::now() > t.deadline) {
        t.abort = AbortReason::TimedOut;
        return CURL_WRITEFUNC_ERROR;
    }
    if (t.toFile) {
        if (std::fwrite(data, 1, length, t.file) != length) {
            t.fileError = "writing " + t.tempPath.string() + " failed";
            t.abort = AbortReason::WriteFailed;
            return CURL_WRITEFUNC_ERROR;
        }
        return length;
    }
    if (t.bodyBytes > t.request.maxBodyBytes) {
        t.abort = AbortReason::BodyTooLarge;
        return CURL_WRITEFUNC_ERROR;
    }
    t.response.body.append(data, length);
    return length;
}

void ReportProgress(Transfer& t, std::int64_t received, std::int64_t total) {
    if (!t.request.onProgress) return;
    Guard("HTTP progress callback", [&] { t.request.onProgress(HttpProgress{received, total}); });
}

int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.request.cancel.IsCancelled()) {
        t.abort = AbortReason::Cancelled;
        return 1;
    }
    if (NetRuntime::Get().ShuttingDown()) {
        t.abort = AbortReason::Shutdown;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (downloadNow != t.lastReportedBytes) {
        t.lastByteTime = now;
        t.lastReportedBytes = downloadNow;
        if (downloadNow > 0) ReportProgress(t, downloadNow, downloadTotal > 0 ? downloadTotal : -1);
    } else if (t.request.stallTimeout.count() > 0 && now - t.lastByteTime > t.request.stallTimeout) {
        t.abort = AbortReason::Stalled;
        return 1;
    }
    return 0;
}

// ---- 4. Perform -------------------------------------------------------------------------------

HttpResponse Fail(HttpErrorKind kind, std::string message) {
    HttpResponse response;
    response.error = kind;
    response.errorMessage = std::move(message);
    return response;
}

HttpErrorKind KindOfCurlError(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return HttpErrorKind::Timeout;
        case CURLE_TOO_MANY_REDIRECTS: return HttpErrorKind::ProtocolError;
        case CURLE_WRITE_ERROR:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_OUT_OF_MEMORY: return HttpErrorKind::DataProcessingError;
        default: return HttpErrorKind::ConnectionError;
    }
}

// Frees what one transfer set up, whichever way it ends.
struct EasyHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle() {
        if (headers != nullptr) curl_slist_free_all(headers);
        if (curl != nullptr) curl_easy_cleanup(curl);
    }
};

}  // namespace

bool HttpTransport::IsPartialDownloadName(std::string_view fileName) {
    // "<target name>.part-<random>-<count>": the marker with at least one digit after it.
    const auto marker = fileName.rfind(kPartialMarker);
    if (marker == std::string_view::npos || marker == 0) return false;
    const std::string_view rest = fileName.substr(marker + kPartialMarker.size());
    return !rest.empty() && rest.find_first_not_of("0123456789-") == std::string_view::npos;
}

bool HttpTransport::IsSupportedUrl(std::string_view url) {
    return StartsWithIgnoreCase(url, "http://") || StartsWithIgnoreCase(url, "https://");
}

bool HttpTransport::IsLongTransfer(const HttpRequest& request) {
    return !request.downloadPath.empty() || request.stallTimeout.count() > 0;
}

bool HttpTransport::IsSameOrigin(std::string_view a, std::string_view b) {
    const auto origin = [](std::string_view url) -> std::optional<std::string> {
        if (!IsSupportedUrl(url)) return std::nullopt;
        CURLU* parsed = curl_url();
        if (parsed == nullptr) return std::nullopt;
        std::optional<std::string> out;
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            std::string text = std::string(scheme) + "://" + host + ":" + port;
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            out = std::move(text);
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
        curl_url_cleanup(parsed);
        return out;
    };
    const auto first = origin(a);
    return first && first == origin(b);
}

namespace {

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The next hop of a redirect followed under RedirectPolicy::SameOrigin, or none when following
// it would send the body again: a 303, and a 301 or 302 of a POST, go on as a GET without the
// body (as browsers do); a 307 or 308 keeps the method, so only one without a body is followed.
std::optional<HttpRequest> NextHop(const HttpRequest& hop, long status, const std::string& target) {
    const bool hasBody = hop.method == HttpMethod::Post || hop.method == HttpMethod::Put;
    const bool becomesGet = status == 303 || ((status == 301 || status == 302) && hop.method == HttpMethod::Post);
    if (hasBody && !becomesGet) return std::nullopt;
    HttpRequest next = hop;
    next.url = target;
    if (hasBody) {
        next.method = HttpMethod::Get;
        next.body.clear();
        next.headers.Remove("Content-Type");
        next.headers.Remove("Content-Length");
    }
    return next;
}

HttpResponse PerformHop(const HttpRequest& request, Clock::time_point deadline);

}  // namespace

HttpResponse HttpTransport::Perform(const HttpRequest& request) {
    return Perform(request, DeadlineOf(request, Clock::now()));
}

HttpResponse HttpTransport::Perform(const HttpRequest& request, std::chrono::steady_clock::time_point deadline) {
    if (request.redirects != RedirectPolicy::SameOrigin) return PerformHop(request, deadline);
    // Each hop is a transfer of its own that follows nothing; a redirect is taken here only
    // while it stays on the first address's origin and sends no body again. The deadline holds
    // for all hops together.
    HttpRequest hop = request;
    hop.redirects = RedirectPolicy::Refuse;
    for (int hops = 0;; ++hops) {
        HttpResponse response = PerformHop(hop, deadline);
        if (!response.ok() || !IsRedirectStatus(response.status) || response.redirectUrl.empty() ||
            !IsSameOrigin(request.url, response.redirectUrl)) {
            return response;
        }
        std::optional<HttpRequest> next = NextHop(hop, response.status, response.redirectUrl);
        if (!next) return response;
        if (hops >= std::max(0, request.maxRedirects)) {
            return Fail(HttpErrorKind::ProtocolError,
                        "Maximum (" + std::to_string(std::max(0, request.maxRedirects)) + ") redirects followed");
        }
        hop = std::move(*next);
    }
}

namespace {

HttpResponse PerformHop(const HttpRequest& request, Clock::time_point deadline) {
    NetRuntime::Get();  // makes sure curl's global state exists before the first handle

    if (!HttpTransport::IsSupportedUrl(request.url)) {
        return Fail(HttpErrorKind::ConnectionError,
                    "Unsupported protocol: only http and https addresses are allowed");
    }
    for (const auto& [name, value] : request.headers.Entries()) {
        if (!IsValidHeader(name, value)) {
            return Fail(HttpErrorKind::DataProcessingError, "Invalid request header: " + name);
        }
    }
    if (request.cancel.IsCancelled()) return Fail(HttpErrorKind::Cancelled, "Request was cancelled");
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) return QueuedTooLong(request);

    EasyHandle easy;
    if (easy.curl == nullptr) return Fail(HttpErrorKind::ConnectionError, "Cannot create a transfer");
    CURL* curl = easy.curl;

    HttpResponse response;
    Transfer transfer(request, response, curl, deadline);
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const long remainingMs = static_cast<long>(remaining.count());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(remainingMs, ClampedMillis(request.connectTimeout, kDefaultConnectTimeout)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    if (request.redirects == RedirectPolicy::Follow) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, request.maxRedirects)));
    } else {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    }
    if (request.acceptCompressed) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");

    switch (request.method) {
        case HttpMethod::Get: curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L); break;
        case HttpMethod::Head: curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); break;
        case HttpMethod::Put: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT"); [[fallthrough]];
        case HttpMethod::Post:
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            break;
    }

    for (const auto& [name, value] : request.headers.Entries()) {
        // "Name;" is libcurl's way to send a header with an empty value ("Name:" would remove it).
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        easy.headers = curl_slist_append(easy.headers, line.c_str());
    }
    // A body is sent at once; waiting for "100 Continue" only adds a round trip.
    easy.headers = curl_slist_append(easy.headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, easy.headers);

    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(curl);

    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    char* effectiveUrl = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl) {
        response.effectiveUrl = effectiveUrl;
    }
    char* redirectUrl = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirectUrl) == CURLE_OK && redirectUrl) {
        response.redirectUrl = redirectUrl;
    }
    response.bytesReceived = transfer.bodyBytes;
    transfer.CloseFile();

    if (code == CURLE_OK) {
        if (response.status >= 400) {
            response.error = HttpErrorKind::ProtocolError;
            response.errorMessage = "HTTP/1.1 " + std::to_string(response.status);
        } else {
            response.error = HttpErrorKind::Success;
        }
    } else {
        switch (transfer.abort) {
            case AbortReason::Cancelled:
                response.error = HttpErrorKind::Cancelled;
                response.errorMessage = "Request was cancelled";
                break;
            case AbortReason::Stalled:
                response.error = HttpErrorKind::Timeout;
                response.errorMessage = "No data received for " +
                                        std::to_string(request.stallTimeout.count()) + " ms";
                break;
            case AbortReason::Shutdown:
                response.error = HttpErrorKind::Cancelled;
                response.errorMessage = "The network layer is shutting down";
                break;
            case AbortReason::BodyTooLarge:
                response.error = HttpErrorKind::DataProcessingError;
                response.errorMessage = "Reply larger than " + std::to_string(request.maxBodyBytes) + " bytes";
                break;
            case AbortReason::TimedOut:
                response.error = HttpErrorKind::Timeout;
                response.errorMessage = "Operation timed out after " +
                                        std::to_string(ClampedMillis(request.totalTimeout, kDefaultTotalTimeout)) +
                                        " ms";
                break;
            case AbortReason::WriteFailed:
                response.error = HttpErrorKind::DataProcessingError;
                response.errorMessage = "Cannot save the download: " + transfer.fileError;
                break;
            case AbortReason::None:
                response.error = KindOfCurlError(code);
                response.errorMessage = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
                break;
        }
    }

    const bool savesFile = !request.downloadPath.empty() && response.ok() && response.status >= 200 &&
                           response.status < 300 && request.method != HttpMethod::Head;
    if (savesFile) {
        // An empty 2xx body still produces its (empty) file.
        if (transfer.tempPath.empty() && OpenTempFile(transfer)) transfer.CloseFile();
        std::error_code ec;
        if (!transfer.fileError.empty()) {
            response.error = HttpErrorKind::DataProcessingError;
            response.errorMessage = "Cannot save the download: " + transfer.fileError;
        } else {
            std::filesystem::rename(transfer.tempPath, request.downloadPath, ec);
            if (ec) {
                response.error = HttpErrorKind::DataProcessingError;
                response.errorMessage = "Cannot save the download to " + request.downloadPath.string() +
                                        ": " + ec.message();
            } else {
                transfer.tempPath.clear();
                response.savedFile = request.downloadPath;
            }
        }
    }
    transfer.DiscardFile();

    if (response.ok()) ReportProgress(transfer, response.bytesReceived, response.bytesReceived);
    return response;
}

}  // namespace

// ---- 5. Submit --------------------------------------------------------------------------------

void HttpTransport::Submit(HttpRequest request, std::function<void(HttpResponse)> done) {
    QueuedTransfer job;
    job.deadline = DeadlineOf(request, Clock::now());
    job.longTransfer = IsLongTransfer(request);
    job.request = std::move(request);
    job.done = std::move(done);
    NetRuntime::Get().Enqueue(std::move(job));
}

}  // namespace engine
