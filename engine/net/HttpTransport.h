#pragma once
// HttpTransport: the one place that talks to libcurl. It runs a request either on the calling
// thread (Perform, for callers that wait anyway) or on the engine's small fixed pool of network
// workers (Submit). Every transfer gets connect and total time-outs, verified TLS, http/https
// only, no signals, and the redirect policy of its request. Higher layers (HttpClient,
// WebRequest) decide on which thread their callers hear of the result.

#include <functional>

#include "engine/net/HttpTypes.h"

namespace engine {

class HttpTransport {
public:
    // Network workers: a blocking transfer holds one for its whole run, so a few long downloads
    // must not starve short requests.
    static constexpr int kWorkerCount = 6;

    // Runs the transfer to its end on the calling thread. Never throws for outside input: every
    // failure is described by the response.
    static HttpResponse Perform(const HttpRequest& request);

    // Queues the transfer on a network worker; `done` runs on that worker with the response. An
    // exception escaping `done` is logged. Work still queued when the process ends is dropped
    // without calling `done`.
    static void Submit(HttpRequest request, std::function<void(HttpResponse)> done);

    // Whether the address uses a scheme the transport accepts (http or https).
    static bool IsSupportedUrl(std::string_view url);
};

}  // namespace engine
