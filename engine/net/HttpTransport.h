#pragma once
// HttpTransport: the one place that talks to libcurl. It runs a request either on the calling
// thread (Perform, for callers that wait anyway) or on the engine's pool of network workers
// (Submit). Every transfer gets connect and total time-outs, verified TLS, http/https only, no
// signals, and the redirect policy of its request. Higher layers (HttpClient, WebRequest) decide
// on which thread their callers hear of the result.
//
// A submitted request's total time-out runs from the moment it is submitted, not from the moment
// a worker takes it up: the time it waits in the queue counts, and a request that cannot start
// before its time-out has run out ends as a Timeout without being sent.

#include <chrono>
#include <functional>

#include "engine/net/HttpTypes.h"

namespace engine {

class HttpTransport {
public:
    // Network workers kept ready. A blocking transfer holds one for its whole run, so the pool
    // grows (up to kMaxWorkers) whenever work arrives and none is idle; workers beyond this
    // number end after a while without work.
    static constexpr int kWorkerCount = 6;
    static constexpr int kMaxWorkers = 32;
    // Long downloads (a request with a download path or a stall time-out) run in their own lane
    // of at most this many at once, so that a few slow servers never hold every worker; the
    // downloads beyond it wait for a place in their lane, while requests go on.
    static constexpr int kDownloadLane = 4;

    // Runs the transfer to its end on the calling thread. Never throws for outside input: every
    // failure is described by the response.
    static HttpResponse Perform(const HttpRequest& request);
    // The same, but the transfer ends as a Timeout at `deadline` at the latest, and one whose
    // deadline has already passed fails without being sent.
    static HttpResponse Perform(const HttpRequest& request, std::chrono::steady_clock::time_point deadline);

    // Queues the transfer on a network worker; `done` runs on that worker with the response (or,
    // for a request whose time-out ran out while it waited, on the pool's watch thread). An
    // exception escaping `done` is logged. Work still queued when the process ends is dropped
    // without calling `done`.
    static void Submit(HttpRequest request, std::function<void(HttpResponse)> done);

    // Whether the address uses a scheme the transport accepts (http or https).
    static bool IsSupportedUrl(std::string_view url);
    // True for the name of a partial file: a transfer to a file writes its body beside the
    // target under such a name and renames it into place only once the body is complete.
    static bool IsPartialDownloadName(std::string_view fileName);

    // Whether two http or https addresses share scheme, host and port (a default port counts as
    // written); false when either is not such an address.
    static bool IsSameOrigin(std::string_view a, std::string_view b);

    // Whether the request runs in the download lane.
    static bool IsLongTransfer(const HttpRequest& request);
};

}  // namespace engine
