#pragma once
// HttpClient: the general HTTP client of the publisher's code. A client holds settings that
// every request it builds starts from (time-outs, redirect policy, headers); Send runs the
// request on a network worker and returns a Task that completes there with the response. Every
// outcome, cancellation and time-out included, is an HttpResponse value: the task itself never
// fails, so callers branch on `response.error` instead of catching.

#include <chrono>
#include <string>

#include "engine/core/Task.h"
#include "engine/net/HttpTypes.h"

namespace engine {

struct HttpClientOptions {
    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
    std::chrono::milliseconds totalTimeout = kDefaultTotalTimeout;
    RedirectPolicy redirects = RedirectPolicy::Follow;
    int maxRedirects = 10;
    bool acceptCompressed = false;
    // The largest reply held in memory (decoded size).
    std::int64_t maxBodyBytes = kDefaultMaxBodyBytes;
    // Sent with every request unless the request sets the same header itself.
    HttpHeaders defaultHeaders;
};

class HttpClient {
public:
    HttpClient() = default;
    explicit HttpClient(HttpClientOptions options) : options_(std::move(options)) {}

    const HttpClientOptions& Options() const { return options_; }

    // Requests that start from this client's settings.
    HttpRequest MakeRequest(HttpMethod method, std::string url) const;
    HttpRequest MakeGet(std::string url) const { return MakeRequest(HttpMethod::Get, std::move(url)); }
    HttpRequest MakePost(std::string url, std::string body, std::string contentType) const;

    // Runs the request on a network worker. The request is sent as it stands, plus the
    // client's default headers it lacks. Cancel through `request.cancel`, or pass a token.
    Task<HttpResponse> Send(HttpRequest request) const;
    Task<HttpResponse> Send(HttpRequest request, HttpCancelToken cancel) const;

    // Shorthands for the common cases.
    Task<HttpResponse> Get(std::string url, HttpCancelToken cancel = {}) const;
    Task<HttpResponse> Post(std::string url, std::string body, std::string contentType,
                            HttpCancelToken cancel = {}) const;

    // Runs the request on the calling thread and returns when it ends, for the few callers
    // that must have the answer before going on.
    HttpResponse SendAndWait(HttpRequest request) const;

private:
    void AddDefaultHeaders(HttpRequest& request) const;

    HttpClientOptions options_;
};

}  // namespace engine
