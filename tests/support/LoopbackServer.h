#pragma once
// LoopbackServer: a real HTTP server on 127.0.0.1 (a free port chosen by the system) for tests
// and for the game host's local stand-in servers. Routes are scripted by method and path, either
// as a canned reply or as a handler; faults are scripted per path on top of any route: a delay,
// a forced status, an empty or malformed body, a dropped connection, a slow chunked body, or a
// redirect. Every request received is recorded for assertions.
//
// Sections:
//   1. Scripting types (LoopbackReply, LoopbackFault, RecordedRequest)
//   2. LoopbackServer

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace engine::testing {

// ---- 1. Scripting types -----------------------------------------------------------------------

struct LoopbackReply {
    int status = 200;
    std::string body{};
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers{};
};

struct LoopbackFault {
    std::chrono::milliseconds delay{0};        // wait this long before answering
    std::optional<int> status{};                 // answer with this status instead
    std::optional<std::string> replaceBody{};    // e.g. "" for an empty body, "{oops" for bad JSON
    bool dropConnection = false;               // close the socket without any reply
    // Slow body: sent chunked in `slowChunks` chunks with `chunkDelay` before each chunk.
    int slowChunks = 0;
    std::chrono::milliseconds chunkDelay{0};
    // Send the headers and this many body bytes of a declared longer body, then hang up.
    std::optional<std::size_t> dropAfterBytes{};
    // Redirect: answer `redirectStatus` with this Location instead of the route.
    std::optional<std::string> redirectTo{};
    int redirectStatus = 302;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string target;  // path with its query, as sent
    std::multimap<std::string, std::string> headers;  // names as received; httplib compares them without case
    std::string body;

    std::string Header(const std::string& name) const;
};

// ---- 2. LoopbackServer ------------------------------------------------------------------------

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Starts listening at once; the constructor returns when the server accepts connections.
    LoopbackServer();
    // Stops the server, wakes every scripted wait and joins the listening thread.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path` (which should start with "/").
    std::string url(std::string_view path = "/") const;

    // Scripted routes; a later route for the same method and path replaces the earlier one.
    // Unknown paths answer 404. Methods: "GET", "POST", "PUT", "DELETE" ("HEAD" uses "GET").
    void Route(const std::string& method, const std::string& path, LoopbackReply reply);
    void Route(const std::string& method, const std::string& path, Handler handler);
    // A route that redirects to `location` with `status` (301, 302, ...).
    void Redirect(const std::string& method, const std::string& path, std::string location,
                  int status = 302);

    // Faults apply to every method of the path until cleared.
    void SetFault(const std::string& path, LoopbackFault fault);
    void ClearFault(const std::string& path);

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount(std::string_view path) const;
    void ClearRequests();

    // Sleeps up to `duration` but wakes at once when the server stops, so that handlers that
    // wait on purpose never hold up the destructor.
    void InterruptibleSleep(std::chrono::milliseconds duration);

private:
    void Dispatch(const std::string& method, const httplib::Request& request, httplib::Response& response);
    void ApplyFault(const LoopbackFault& fault, const httplib::Request& request, httplib::Response& response);
    void DropConnection(const httplib::Request& request);
    bool Stopping() const;

    httplib::Server server_;
    std::thread listener_;
    int port_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
    std::map<std::pair<std::string, std::string>, Handler> routes_;
    std::map<std::string, LoopbackFault> faults_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace engine::testing
