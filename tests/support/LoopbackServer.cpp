/*
 * Serves HTTP from a listener thread and answers each request from scripted tables. The catch-all
 * handlers lead to Dispatch, which under mutex_ records the request and copies out the matching
 * route and fault, then answers with the lock released. A delay comes first; a drop or a redirect
 * then replaces the route, while the other faults reshape the reply that the route or the 404
 * produced. The stop flag shares that mutex, so shutdown can cut scripted waits short before it
 * joins the listener.
 */
#include "tests/support/LoopbackServer.h"

// Sections:
//   1. Start and stop
//   2. Scripting
//   3. Dispatch and faults

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace engine::testing {

// Returns the first header whose name matches without regard to case. An absent header and an
// empty one both give an empty string.
std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                // The casts matter because std::tolower is undefined for the negative values a
                // plain char can hold.
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return {};
}

// ---- 1. Start and stop ------------------------------------------------------------------------

LoopbackServer::LoopbackServer() {
    // A client that hangs up mid-reply would otherwise kill the process with SIGPIPE when the
    // server writes the rest; the server's library sends without MSG_NOSIGNAL.
    static const bool sigpipeIgnored = [] {
        std::signal(SIGPIPE, SIG_IGN);
        // The value only gives the static something to hold: its initializer runs once per process
        // however many servers are made, and the signal stays ignored after they are gone.
        return true;
    }();
    (void)sigpipeIgnored;

    // Idle keep-alive connections would hold a worker (and the destructor) for this long.
    server_.set_keep_alive_timeout(1);
    server_.set_read_timeout(5, 0);
    server_.set_write_timeout(5, 0);

    // One pattern catches every path, so a request without a route still reaches Dispatch and is
    // recorded before it gets its 404.
    const std::string everything = R"(.*)";
    server_.Get(everything, [this](const httplib::Request& q, httplib::Response& r) { Dispatch("GET", q, r); });
    server_.Post(everything, [this](const httplib::Request& q, httplib::Response& r) { Dispatch("POST", q, r); });
    server_.Put(everything, [this](const httplib::Request& q, httplib::Response& r) { Dispatch("PUT", q, r); });
    server_.Delete(everything, [this](const httplib::Request& q, httplib::Response& r) { Dispatch("DELETE", q, r); });

    // Binding happens before the thread starts, so port_ is settled before any request arrives and
    // url() is right as soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1");
    listener_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopping a server whose accept loop has not begun does nothing, and the loop would then run
    // for ever: wait until it runs, so that the destructor can always stop it.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    {
        // The flag is set under the mutex so that a sleeper cannot check it, miss the notification
        // and then wait out its full time. This has to come before the join, which would otherwise
        // sit through each scripted delay.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopWake_.notify_all();
    server_.stop();
    if (listener_.joinable()) listener_.join();
}

std::string LoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

bool LoopbackServer::Stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void LoopbackServer::InterruptibleSleep(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // The wait releases the mutex, so other requests go on meanwhile. The predicate ignores
    // spurious wake-ups and returns at once when the stop came first.
    stopWake_.wait_for(lock, duration, [this] { return stopping_; });
}

// ---- 2. Scripting -----------------------------------------------------------------------------

void LoopbackServer::Route(const std::string& method, const std::string& path, LoopbackReply reply) {
    // The canned reply moves into the closure and is only read there, so one script answers any
    // number of requests.
    Route(method, path, [reply = std::move(reply)](const httplib::Request&, httplib::Response& response) {
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        response.set_content(reply.body, reply.contentType.c_str());
    });
}

void LoopbackServer::Route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}] = std::move(handler);
}

void LoopbackServer::Redirect(const std::string& method, const std::string& path, std::string location,
                              int status) {
    Route(method, path, LoopbackReply{status, "", "text/plain", {{"Location", std::move(location)}}});
}

void LoopbackServer::SetFault(const std::string& path, LoopbackFault fault) {
    std::lock_guard lock(mutex_);
    // Replaces the whole fault of the path; settings of an earlier one are not merged in.
    faults_[path] = std::move(fault);
}

void LoopbackServer::ClearFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    faults_.erase(path);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    // Hands out a copy, so the caller can look through it while server threads go on appending.
    return requests_;
}

std::size_t LoopbackServer::RequestCount(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    // Compares the path without its query, so a request for "/a?x=1" counts for "/a".
    for (const auto& request : requests_) count += request.path == path ? 1 : 0;
    return count;
}

void LoopbackServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// ---- 3. Dispatch and faults -------------------------------------------------------------------

void LoopbackServer::Dispatch(const std::string& method, const httplib::Request& request,
                              httplib::Response& response) {
    Handler handler;
    std::optional<LoopbackFault> fault;
    {
        // Route and fault are copied so that the lock is free before the handler runs. A handler
        // may call Requests() or InterruptibleSleep(), which take this same non-recursive mutex
        // and would deadlock. Rescripting during a request affects only later ones.
        std::lock_guard lock(mutex_);
        RecordedRequest record;
        record.method = request.method;
        record.path = request.path;
        record.target = request.target;
        record.headers.insert(request.headers.begin(), request.headers.end());
        record.body = request.body;
        requests_.push_back(std::move(record));

        if (auto it = routes_.find({method, request.path}); it != routes_.end()) handler = it->second;
        if (auto it = faults_.find(request.path); it != faults_.end()) fault = it->second;
    }

    // The delay is served before the drop and redirect checks, so it combines with either of them.
    if (fault && fault->delay.count() > 0) InterruptibleSleep(fault->delay);
    if (fault && fault->dropConnection) {
        DropConnection(request);
        return;
    }
    if (fault && fault->redirectTo) {
        response.status = fault->redirectStatus;
        response.set_header("Location", *fault->redirectTo);
        return;
    }

    if (handler) {
        handler(request, response);
    } else {
        response.status = 404;
        response.set_content("not found", "text/plain");
    }
    // Runs after the 404 branch too, so a fault can give a status or body to a path that has no
    // route.
    if (fault) ApplyFault(*fault, request, response);
}

void LoopbackServer::ApplyFault(const LoopbackFault& fault, const httplib::Request&, httplib::Response& response) {
    if (fault.status) response.status = *fault.status;
    if (fault.replaceBody) {
        // A replaced body keeps the content type the route chose, so bad JSON can still be
        // announced as JSON.
        const auto type = response.get_header_value("Content-Type");
        response.set_content(*fault.replaceBody, type.empty() ? "text/plain" : type.c_str());
    }
    if (fault.dropAfterBytes) {
        // Declares the whole body but hangs up after part of it.
        auto body = std::make_shared<std::string>(response.body);
        // With a body of 10 bytes and dropAfterBytes 4, 4 bytes are sent and 11 declared. The
        // extra declared byte keeps the reply incomplete even when the limit is at or above the
        // body size.
        const std::size_t sendBytes = std::min(*fault.dropAfterBytes, body->size());
        const auto type = response.get_header_value("Content-Type");
        response.body.clear();
        response.set_content_provider(
            body->size() + 1, type.empty() ? "text/plain" : type.c_str(),
            [body, sendBytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The library calls again with the offset it has reached. Once that equals
                // sendBytes, returning false makes it give up the connection with the declared
                // length unmet.
                if (offset < sendBytes) {
                    sink.write(body->data() + offset, sendBytes - offset);
                    return true;
                }
                return false;
            });
    } else if (fault.slowChunks > 0) {
        auto body = std::make_shared<std::string>(response.body);
        const auto chunkCount = static_cast<std::size_t>(fault.slowChunks);
        const auto type = response.get_header_value("Content-Type");
        response.body.clear();
        response.set_chunked_content_provider(
            type.empty() ? "text/plain" : type.c_str(),
            [this, body, chunkCount, pause = fault.chunkDelay, sent = std::size_t{0}](
                std::size_t offset, httplib::DataSink& sink) mutable {
                // The pause also precedes the closing call, so a body sent in 4 chunks takes 5
                // pauses.
                InterruptibleSleep(pause);
                // A wait cut short by shutdown ends here, so the remaining chunks do not hold up
                // the destructor.
                if (Stopping()) return false;
                // Rounds up so that the chunks cover the whole body: 10 bytes in 4 chunks go as 3,
                // 3, 3 and 1. A short body may need fewer, as 5 bytes go as 2, 2 and 1.
                const std::size_t chunkSize = (body->size() + chunkCount - 1) / chunkCount;
                if (offset >= body->size() || sent >= chunkCount) {
                    sink.done();
                    return true;
                }
                const std::size_t size = std::min(chunkSize, body->size() - offset);
                ++sent;
                return sink.write(body->data() + offset, size);
            });
    }
}

// The server library offers no way to hang up from a handler, so the accepted socket is found by
// its two ports and shut down: the client then sees the connection close with no reply at all.
void LoopbackServer::DropConnection(const httplib::Request& request) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return;
    while (dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor that this directory scan
        // itself uses.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(fds)) continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof(local);
        socklen_t peerSize = sizeof(peer);
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        if (local.sin_family != AF_INET || peer.sin_family != AF_INET) continue;
        // Both ports must match in this direction. A client in the same process has a socket with
        // the two ports swapped, and that end must be left alone.
        if (ntohs(local.sin_port) == port_ && ntohs(peer.sin_port) == request.remote_port) {
            // Shuts the socket down without closing it: the library still owns the descriptor, and
            // its number could be reused if it were closed here.
            shutdown(static_cast<int>(fd), SHUT_RDWR);
            break;
        }
    }
    closedir(fds);
}

}  // namespace engine::testing
