#pragma once
// The values that travel through the engine's HTTP layer: what to send (HttpRequest), what came
// back (HttpResponse), how it ended (HttpErrorKind), and the small helpers around them.
//
// Sections:
//   1. Methods, outcomes, redirect policy
//   2. HttpHeaders: an ordered, case-insensitive header list
//   3. HttpCancelToken: a shared flag a caller raises to stop a transfer
//   4. HttpRequest / HttpProgress / HttpResponse

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// ---- 1. Methods, outcomes, redirect policy ----------------------------------------------------

enum class HttpMethod { Get, Post, Put, Head };

std::string_view HttpMethodName(HttpMethod method);

// How a transfer ended. A reply with an HTTP status of 400 or more is a ProtocolError; its status,
// headers and body are still delivered, because callers log or inspect what the server said.
enum class HttpErrorKind {
    Success,
    ConnectionError,      // no usable reply: refused, reset, dropped, TLS failure, bad address
    ProtocolError,        // the server answered with a status >= 400, or redirected too often
    DataProcessingError,  // the reply could not be decoded, stored or held
    Timeout,              // the connect, total or stall time-out ran out
    Cancelled,            // the caller's cancel token was raised
};

std::string_view HttpErrorKindName(HttpErrorKind kind);

enum class RedirectPolicy {
    Follow,  // follow up to HttpRequest::maxRedirects hops
    Refuse,  // hand back the 3xx reply itself, with its Location header
    // Follow up to maxRedirects hops while each stays on the first address's origin (scheme,
    // host and port: never to another server, never from https to http) and sends no body
    // again: a 303, or a 301 or 302 of a POST, goes on as a GET without the body; a 307 or 308
    // of a request with a body is not followed. A redirect not followed is handed back as with
    // Refuse. For requests that carry secrets (identities, ciphertexts).
    SameOrigin,
};

// ---- 2. HttpHeaders ---------------------------------------------------------------------------

// Header names compare without regard to case, as HTTP says; the order of insertion is kept so
// that what goes on the wire is what the caller wrote.
class HttpHeaders {
public:
    using Entry = std::pair<std::string, std::string>;

    // Replaces every earlier value of the name.
    void Set(std::string name, std::string value);
    // Adds one more value (response headers may repeat, e.g. Set-Cookie).
    void Add(std::string name, std::string value);
    void Remove(std::string_view name);
    // The first value of the name, if any.
    std::optional<std::string> Get(std::string_view name) const;
    bool Has(std::string_view name) const { return Get(name).has_value(); }
    void Clear() { entries_.clear(); }

    const std::vector<Entry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }

private:
    std::vector<Entry> entries_;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// ---- 3. HttpCancelToken -----------------------------------------------------------------------

// Copies share one flag: the caller keeps one copy and the transfer checks another. Raising it is
// safe from any thread; a running transfer notices within its next progress step.
class HttpCancelToken {
public:
    HttpCancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void Cancel() const { flag_->store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return flag_->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// ---- 4. HttpRequest / HttpProgress / HttpResponse ----------------------------------------------

struct HttpProgress {
    std::int64_t bytesReceived = 0;
    std::int64_t totalBytes = -1;  // -1 while the size is unknown

    // 0..1 when the size is known, else 0.
    float Fraction() const;
};

// libcurl waits for ever unless told otherwise, so every transfer gets both of these unless the
// caller chose others.
inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{10'000};
inline constexpr std::chrono::milliseconds kDefaultTotalTimeout{60'000};
// What a reply held in memory may grow to unless the caller raises it: enough for every reply
// the game reads as text, small enough that a few misbehaving servers cannot exhaust memory.
inline constexpr std::int64_t kDefaultMaxBodyBytes = 4LL * 1024 * 1024;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    HttpHeaders headers;
    std::string body;  // raw bytes; sent for POST and PUT (an empty body is sent as length 0)

    // Always applied; a value of zero or less falls back to the default.
    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
    std::chrono::milliseconds totalTimeout = kDefaultTotalTimeout;
    // Ends the transfer as a Timeout when no byte has arrived for this long (zero: off). This is
    // the read time-out of long downloads, which may well run longer than any total time-out.
    std::chrono::milliseconds stallTimeout{0};

    RedirectPolicy redirects = RedirectPolicy::Follow;
    int maxRedirects = 10;

    // Ask for gzip or deflate and decode the reply.
    bool acceptCompressed = false;

    // When set, a 2xx body is streamed to a temporary file beside this path and renamed onto it
    // once the transfer succeeded; a failed transfer leaves no file at this path. Any other reply
    // keeps its body in memory.
    std::filesystem::path downloadPath;

    // Replies held in memory larger than this fail as DataProcessingError rather than exhaust
    // memory on a misbehaving server. The limit holds for the decoded bytes, so a small
    // compressed reply cannot inflate past it. Callers that expect more raise it.
    std::int64_t maxBodyBytes = kDefaultMaxBodyBytes;

    HttpCancelToken cancel;
    // Called on the transfer's thread whenever more bytes arrived (and once at the end).
    std::function<void(const HttpProgress&)> onProgress;
};

struct HttpResponse {
    HttpErrorKind error = HttpErrorKind::ConnectionError;
    std::string errorMessage;  // empty on success
    long status = 0;           // the HTTP status of the last reply, 0 when there was none
    HttpHeaders headers;       // headers of the last reply
    std::string body;          // the reply bytes held in memory (empty when saved to a file)
    std::filesystem::path savedFile;  // the downloadPath when the body was saved there
    std::string effectiveUrl;  // the address of the last reply, after followed redirects
    std::string redirectUrl;   // where a 3xx reply that was not followed points (absolute), else ""
    std::int64_t bytesReceived = 0;

    bool ok() const { return error == HttpErrorKind::Success; }
    const std::string& text() const { return body; }
    std::optional<std::string> Header(std::string_view name) const { return headers.Get(name); }
};

}  // namespace engine
