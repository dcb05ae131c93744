/*
 * Runs one HTTP request for an owner on the main thread while the transfer itself runs elsewhere.
 * Send copies the request's settings into an HttpRequest and submits it; progress and the final
 * response come back as main-thread posts that reach the object through the owner pointer in
 * Shared. Moving the object redirects that pointer and destroying it clears it, so a late post
 * finds the current object or none. Finish then fills in the public result fields and runs the
 * callback last.
 */
#include "engine/net/WebRequest.h"

// Sections:
//   1. Shared state between the request, its worker and the main-thread queue
//   2. Making and moving
//   3. Sending and aborting
//   4. Applying the outcome (main thread)

#include <algorithm>
#include <atomic>

#include "engine/core/Guard.h"
#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "engine/log/Masking.h"
#include "engine/net/HttpTransport.h"

namespace engine {

// ---- 1. Shared state --------------------------------------------------------------------------

// The request may move or die while its transfer runs, so the worker never points at it: it
// posts to the main thread, where `owner` says which object (if any) still wants the outcome.
struct WebRequest::Shared {
    WebRequest* owner = nullptr;  // main thread only
    // Set by the first completion to run, even when the owner is gone, so operation handles still
    // see the request end.
    bool done = false;            // main thread only
    // A copy goes into the submitted HttpRequest, and since copies share one flag, raising this
    // one stops the transfer.
    HttpCancelToken cancel;

    // Progress arrives on the worker far more often than frames; only the latest value
    // matters, so at most one update waits in the main-thread queue at a time.
    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> total{-1};
    std::atomic<bool> progressQueued{false};
};

namespace {

// Accepts any letter case, so "post" yields Post; a name outside these four yields nullopt, which
// Send turns into a failed request.
std::optional<HttpMethod> ParseMethod(std::string_view method) {
    for (auto candidate : {HttpMethod::Get, HttpMethod::Post, HttpMethod::Put, HttpMethod::Head}) {
        if (EqualsIgnoreCase(method, HttpMethodName(candidate))) return candidate;
    }
    return std::nullopt;
}

// Time-outs and cancellations fold into ConnectionError here; callers who must tell them apart
// read errorKind, which Finish keeps unfolded.
WebRequestResult ResultOf(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::Success: return WebRequestResult::Success;
        case HttpErrorKind::ProtocolError: return WebRequestResult::ProtocolError;
        case HttpErrorKind::DataProcessingError: return WebRequestResult::DataProcessingError;
        case HttpErrorKind::ConnectionError:
        case HttpErrorKind::Timeout:
        case HttpErrorKind::Cancelled: return WebRequestResult::ConnectionError;
    }
    return WebRequestResult::ConnectionError;
}

// Shared route for both real replies and requests refused before sending. The post holds its own
// reference to the shared state, so that state outlives a request destroyed in the meantime.
void PostCompletion(const std::shared_ptr<WebRequest::Shared>& shared, HttpResponse response,
                    void (*apply)(WebRequest&, HttpResponse)) {
    MainThread::Post([shared, response = std::move(response), apply]() mutable {
        if (shared->done) return;
        // Set before apply runs, so an operation already reports done inside the callback, and
        // progress posts that run later are ignored.
        shared->done = true;
        if (shared->owner != nullptr) apply(*shared->owner, std::move(response));
    });
}

}  // namespace

// ---- 2. Making and moving ---------------------------------------------------------------------

WebRequest::WebRequest(std::string url, std::string method)
    : url(std::move(url)), method(std::move(method)), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

WebRequest WebRequest::Get(std::string url) { return WebRequest(std::move(url), "GET"); }

WebRequest WebRequest::Post(std::string url, std::string body, std::string contentType) {
    WebRequest request(std::move(url), "POST");
    request.request_.body = std::move(body);
    // An empty content type leaves the header out altogether.
    if (!contentType.empty()) request.request_.headers.Set("Content-Type", std::move(contentType));
    return request;
}

WebRequest WebRequest::Put(std::string url, std::string body, std::string contentType) {
    WebRequest request = Post(std::move(url), std::move(body), std::move(contentType));
    // Changing the text is enough, because Send parses the method only when the request is sent.
    request.method = "PUT";
    return request;
}

WebRequest::~WebRequest() {
    // A moved-from request has no shared state, so it must not cancel the transfer its successor
    // now owns.
    if (!shared_) return;
    shared_->owner = nullptr;
    // Raised only while a transfer is pending. Its completion still arrives later, but finds no
    // owner and so never calls onDone_.
    if (sent_ && !shared_->done) shared_->cancel.Cancel();
}

WebRequest::WebRequest(WebRequest&& other) noexcept { TakeFrom(other); }

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
    if (this == &other) return *this;
    // The request being overwritten is abandoned just as in the destructor, before its shared
    // state and callback are replaced.
    if (shared_) {
        shared_->owner = nullptr;
        if (sent_ && !shared_->done) shared_->cancel.Cancel();
    }
    TakeFrom(other);
    return *this;
}

void WebRequest::TakeFrom(WebRequest& other) {
    url = std::move(other.url);
    method = std::move(other.method);
    timeout = other.timeout;
    redirectLimit = other.redirectLimit;
    sameOriginRedirectsOnly = other.sameOriginRedirectsOnly;
    downloadPath = std::move(other.downloadPath);
    maxBodyBytes = other.maxBodyBytes;
    result = other.result;
    responseCode = other.responseCode;
    text = std::move(other.text);
    error = std::move(other.error);
    downloadProgress = other.downloadProgress;
    downloadedBytes = other.downloadedBytes;
    isDone = other.isDone;
    errorKind = other.errorKind;
    request_ = std::move(other.request_);
    responseHeaders_ = std::move(other.responseHeaders_);
    shared_ = std::move(other.shared_);
    onDone_ = std::move(other.onDone_);
    sent_ = other.sent_;
    // Posts already queued will now reach this object. The source is left with a null shared_, so
    // its Send returns an empty operation and its Abort does nothing.
    if (shared_) shared_->owner = this;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    request_.headers.Set(name, value);
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    return responseHeaders_.Get(name);
}

// ---- 3. Sending and aborting ------------------------------------------------------------------

WebRequestOperation WebRequest::Send() { return Send(nullptr); }

WebRequestOperation WebRequest::Send(std::function<void(WebRequest&)> onDone) {
    if (!shared_) return WebRequestOperation();
    // A second call starts nothing and drops its callback; the returned operation follows the
    // first send.
    if (sent_) {
        Debug::LogError("WebRequest: Send called again for " + MaskUrl(url) + "; a request is sent once");
        return WebRequestOperation(shared_);
    }
    sent_ = true;
    onDone_ = std::move(onDone);

    // Captures nothing, so it converts to the plain function pointer that PostCompletion takes.
    const auto apply = [](WebRequest& owner, HttpResponse response) { owner.Finish(std::move(response)); };
    const auto parsed = ParseMethod(method);
    if (!parsed) {
        HttpResponse refused;
        refused.error = HttpErrorKind::ConnectionError;
        refused.errorMessage = "Unsupported method " + method;
        PostCompletion(shared_, std::move(refused), apply);
        return WebRequestOperation(shared_);
    }

    // A copy, so the stored headers and body stay with this object; changing the public fields
    // after this call does not affect the transfer.
    HttpRequest request = request_;
    request.method = *parsed;
    request.url = url;
    // The public timeout is in seconds: 5 gives a total of 5000 ms and also caps the connect
    // time-out at 5000 ms, while 0 or less gives 60000 ms in total and 10000 ms to connect.
    const std::chrono::milliseconds total =
        timeout > 0 ? std::chrono::milliseconds(std::chrono::seconds(timeout)) : kDefaultTotalTimeout;
    request.totalTimeout = total;
    request.connectTimeout = std::min(kDefaultConnectTimeout, total);
    // A limit of zero or less means redirects are not followed, and the 3xx reply itself comes
    // back.
    if (redirectLimit > 0) {
        request.redirects = sameOriginRedirectsOnly ? RedirectPolicy::SameOrigin : RedirectPolicy::Follow;
        request.maxRedirects = redirectLimit;
    } else {
        request.redirects = RedirectPolicy::Refuse;
    }
    request.downloadPath = downloadPath;
    request.maxBodyBytes = maxBodyBytes;
    request.cancel = shared_->cancel;

    // Progress alone does not keep the shared state alive; the completion handler below holds the
    // strong reference.
    std::weak_ptr<Shared> weak = shared_;
    request.onProgress = [weak](const HttpProgress& progress) {
        auto shared = weak.lock();
        if (!shared) return;
        shared->received.store(progress.bytesReceived);
        shared->total.store(progress.totalBytes);
        // The values are stored before this test, so when an update is already waiting it will
        // pick up the newer numbers and no second post is needed.
        if (shared->progressQueued.exchange(true)) return;
        MainThread::Post([shared] {
            // Cleared before the values are read: bytes arriving after the read then queue another
            // update instead of being lost.
            shared->progressQueued.store(false);
            if (shared->done || shared->owner == nullptr) return;
            const HttpProgress latest{shared->received.load(), shared->total.load()};
            // The count is raised to at least zero because a negative value cast to unsigned would
            // become a huge number.
            shared->owner->downloadedBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, latest.bytesReceived));
            shared->owner->downloadProgress = latest.Fraction();
        });
    };

    HttpTransport::Submit(std::move(request), [shared = shared_, apply](HttpResponse response) {
        PostCompletion(shared, std::move(response), apply);
    });
    return WebRequestOperation(shared_);
}

void WebRequest::Abort() {
    // Only raises the flag. The outcome still arrives through Finish, and a transfer that had
    // already ended keeps its own result.
    if (shared_ && sent_ && !shared_->done) shared_->cancel.Cancel();
}

// ---- 4. Applying the outcome ------------------------------------------------------------------

void WebRequest::Finish(HttpResponse response) {
    responseCode = response.status;
    responseHeaders_ = std::move(response.headers);
    text = std::move(response.body);
    errorKind = response.error;
    result = ResultOf(response.error);
    // Cancellation and time-out get fixed texts in place of the transport's message; other
    // outcomes keep theirs, which is empty on success.
    if (response.error == HttpErrorKind::Cancelled) {
        error = "Request aborted";
    } else if (response.error == HttpErrorKind::Timeout) {
        error = "Request timeout";
    } else {
        error = std::move(response.errorMessage);
    }
    downloadedBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, response.bytesReceived));
    // A reply of unknown size shows 0 until now, so success sets the full value; a failed transfer
    // keeps the last progress shown.
    if (response.ok()) downloadProgress = 1.0f;
    isDone = true;

    // The callback may well destroy this request, so nothing touches it afterwards.
    if (auto callback = std::move(onDone_)) {
        // A moved-from std::function has an unspecified value, so it is emptied explicitly before
        // the callback runs.
        onDone_ = nullptr;
        Guard("WebRequest completion", [&] { callback(*this); });
    }
}

// An operation without shared state counts as done, so code waiting on one does not wait for ever.
bool WebRequestOperation::IsDone() const { return !shared_ || shared_->done; }

}  // namespace engine
