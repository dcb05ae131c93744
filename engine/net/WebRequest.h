#pragma once
// WebRequest: the engine's HTTP request for main-thread game code. It is made with Get, Post or
// Put, adjusted (headers, time-out, redirect limit, optional download file), then sent once. The
// transfer runs on a network worker; its progress and its end are handed to the main thread, so
// every field below is written only there, at a MainThread::Drain. A routine waits for it with
// `co_await request.Send()`; other code checks `isDone` or passes a callback to Send.
// Main thread only: the request and its fields are not to be touched from other threads.
//
// Sections:
//   1. Result kinds
//   2. WebRequest (making, sending, the reply)
//   3. WebRequestOperation (what Send returns; awaitable)

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/net/HttpTypes.h"

namespace engine {

class WebRequestOperation;

// ---- 1. Result kinds --------------------------------------------------------------------------

enum class WebRequestResult {
    InProgress,           // not sent yet, or not finished
    Success,
    ConnectionError,      // no usable reply: unreachable, dropped, timed out, aborted
    ProtocolError,        // the server answered with an error status (>= 400)
    DataProcessingError,  // the reply could not be decoded or stored
};

// ---- 2. WebRequest ----------------------------------------------------------------------------

class WebRequest {
public:
    static WebRequest Get(std::string url);
    static WebRequest Post(std::string url, std::string body, std::string contentType);
    static WebRequest Put(std::string url, std::string body, std::string contentType);

    // Destroying a request that is still running aborts it; its completion is then dropped.
    ~WebRequest();
    WebRequest(WebRequest&& other) noexcept;
    WebRequest& operator=(WebRequest&& other) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Replaces an earlier value of the same header.
    void SetRequestHeader(const std::string& name, const std::string& value);
    // A header of the reply (names compare without case); none before the reply or without it.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;

    // Starts the transfer. Call once; a second call logs an error and changes nothing. The
    // callback, when given, runs on the main thread once the fields below hold the outcome.
    WebRequestOperation Send();
    WebRequestOperation Send(std::function<void(WebRequest&)> onDone);
    // Stops a running transfer; it then ends as a ConnectionError ("Request aborted").
    void Abort();

    // Settings, read when the request is sent.
    std::string url;
    std::string method;  // "GET", "POST" or "PUT"
    int timeout = 0;     // whole seconds for the entire transfer; 0 or less: 60 s
    int redirectLimit = 32;  // 0: a redirect is not followed and comes back as the reply
    // When set, only redirects that stay on the address's origin and send no body again are
    // followed (RedirectPolicy::SameOrigin); any other comes back as the reply.
    bool sameOriginRedirectsOnly = false;
    // When set, a successful body is saved to this file (written beside it, then renamed) and
    // not kept in `text`.
    std::filesystem::path downloadPath;
    // The largest body kept in `text` (decoded size); a larger reply fails as a
    // DataProcessingError. Raise it for large downloads held in memory.
    std::int64_t maxBodyBytes = kDefaultMaxBodyBytes;

    // Outcome, written on the main thread.
    WebRequestResult result = WebRequestResult::InProgress;
    long responseCode = 0;
    std::string text;    // the reply body (bytes, whatever its encoding)
    std::string error;   // empty on success
    float downloadProgress = 0.0f;  // 0..1; stays 0 until the end when the size is unknown
    std::uint64_t downloadedBytes = 0;
    bool isDone = false;
    // The finer kind behind `result` (Timeout and Cancelled both show as ConnectionError).
    HttpErrorKind errorKind = HttpErrorKind::Success;

    // The reply body as raw bytes (a view of `text`).
    std::span<const std::byte> bytes() const { return std::as_bytes(std::span(text.data(), text.size())); }
    const HttpHeaders& responseHeaders() const { return responseHeaders_; }
    bool isSent() const { return sent_; }

    struct Shared;  // the part the worker and the main-thread queue hold on to

private:
    WebRequest(std::string url, std::string method);
    void Finish(HttpResponse response);
    void TakeFrom(WebRequest& other);

    HttpRequest request_;
    HttpHeaders responseHeaders_;
    std::shared_ptr<Shared> shared_;
    std::function<void(WebRequest&)> onDone_;
    bool sent_ = false;
};

// ---- 3. WebRequestOperation -------------------------------------------------------------------

// Returned by Send: `co_await request.Send()` in a routine (the routine polls IsDone once per
// frame, after the main-thread queue was drained), or keep it and check IsDone. It holds no
// pointer to the request, so it stays safe when the request moves or is destroyed.
class WebRequestOperation {
public:
    WebRequestOperation() = default;
    explicit WebRequestOperation(std::shared_ptr<WebRequest::Shared> shared) : shared_(std::move(shared)) {}

    // True once the outcome reached the main thread (and was written to the request, if it
    // still exists); also true for an operation that names no request.
    bool IsDone() const;

private:
    std::shared_ptr<WebRequest::Shared> shared_;
};

}  // namespace engine
