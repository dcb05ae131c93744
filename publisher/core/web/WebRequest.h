#pragma once
// General web requests: a text reply, headers, and a payload that is either written into the
// address (a query) or sent as the body (JSON).
//
// Sections:
//   1. Payloads: IWebRequestPayload, UrlEncodedPayload, JsonPayload
//   2. WebResponse
//   3. WebRequest and RequestProcessor
//
// A request is sent once, finishes once, and calls its callback at most once. It runs on a
// network worker; its events and callback come on that worker unless DispatchEventsInMainThread
// routes them through the main-thread queue. Certificates are verified by the transport for every
// https address (chain to a trusted root, dates, host name); nothing here can turn that off.
//
// A request is owned by a std::shared_ptr (WebRequest::Create): the running transfer keeps it
// alive until it has finished.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/net/HttpTypes.h"
#include "publisher/core/json/Json.h"

namespace Mirelo {

// ---- 1. Payloads ---------------------------------------------------------------------------------

class IWebRequestPayload {
public:
    virtual ~IWebRequestPayload() = default;
    virtual std::string Payload() const = 0;
    virtual std::string ContentType() const = 0;
    virtual std::string DefaultMethod() const = 0;
    // True when the payload text is appended to the address instead of being sent as the body.
    virtual bool AttachToUri() const = 0;
    // The body bytes, or none.
    virtual std::optional<std::string> BinaryData() const = 0;
};

class UrlEncodedPayload : public IWebRequestPayload {
public:
    UrlEncodedPayload() = default;
    explicit UrlEncodedPayload(std::string query) : query_(std::move(query)) {}

    // "?k1=v1&k2=v2" in the order given, each value escaped as URI data; no entries give "".
    static std::shared_ptr<UrlEncodedPayload> CreateFromDictionary(
        const std::vector<std::pair<std::string, std::string>>& parameters);
    static std::shared_ptr<UrlEncodedPayload> CreateFromDictionary(const std::map<std::string, std::string>& parameters);

    // Every byte but the unreserved letters, digits and "-._~" as %XX (upper-case hex of UTF-8).
    static std::string EscapeDataString(std::string_view value);

    std::string Payload() const override { return query_; }
    std::string ContentType() const override { return "application/x-www-form-urlencoded"; }
    std::string DefaultMethod() const override { return "GET"; }
    bool AttachToUri() const override { return true; }
    std::optional<std::string> BinaryData() const override { return std::nullopt; }

private:
    std::string query_;
};

class JsonPayload : public IWebRequestPayload {
public:
    explicit JsonPayload(std::string json) : json_(std::move(json)) {}

    template <class T>
    static std::shared_ptr<JsonPayload> CreatePostFromObject(const T& value) {
        return std::make_shared<JsonPayload>(Json::SerializeToString(value));
    }

    std::string Payload() const override { return json_; }
    std::string ContentType() const override { return "application/json"; }
    std::string DefaultMethod() const override { return "POST"; }
    bool AttachToUri() const override { return false; }
    std::optional<std::string> BinaryData() const override { return json_; }

private:
    std::string json_;
};

// ---- 2. WebResponse ------------------------------------------------------------------------------

struct WebResponse {
    std::string cachedText;  // the reply body
    std::string message;     // the transport's error text, empty on success
    std::int32_t code = 0;   // the HTTP status, 0 without a reply
    bool success = false;

    const std::string& Text() const { return cachedText; }
};

// ---- 3. WebRequest -------------------------------------------------------------------------------

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    static constexpr int DefaultTimeout = 10000;

    // Headers that the transport itself writes, matched without regard to case. Content-Type,
    // Accept, User-Agent, Referer, Date, If-Modified-Since and Range replace what the transport
    // would send; the framing headers (Content-Length, Transfer-Encoding, Connection,
    // Keep-Alive, Proxy-Connection, Expect, Host) stay the transport's and are ignored with a
    // warning, because a wrong value would corrupt the request on the wire.
    static const std::vector<std::string>& RestrictedHeaders();
    static const std::vector<std::string>& TransportOwnedHeaders();

    static std::atomic<bool> DispatchEventsToMainThreadByDefault;

    // A GET with an empty query.
    static std::shared_ptr<WebRequest> Create(std::string url);
    // Method and content type from the payload.
    static std::shared_ptr<WebRequest> Create(std::string url, std::shared_ptr<IWebRequestPayload> payload);

    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    std::string Url;
    std::string ContentType;
    std::string Method;
    int Timeout = DefaultTimeout;
    std::string Authorization;
    bool DispatchEventsInMainThread = DispatchEventsToMainThreadByDefault.load();
    bool AutomaticDecompression = false;

    engine::SyncEvent<> Succeeded;
    engine::SyncEvent<> Failed;
    engine::SyncEvent<> Executed;

    const std::shared_ptr<IWebRequestPayload>& Payload() const { return payload_; }
    // The address followed by the payload text when the payload goes into the address.
    std::string FullUrl() const;

    // Replaces an earlier value of the same name. A name or value with a line break is refused
    // with a warning: it would smuggle extra headers onto the wire.
    void SetRequestHeader(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& customHeaders() const { return customHeaders_; }
    std::optional<std::string> GetResponseHeader(std::string_view name) const;

    bool Sent() const { return sent_.load(); }
    bool HasResponse() const;
    // The response once finished (a copy: it is written on the worker).
    WebResponse Response() const;

    void Send() { Send(nullptr); }
    // The callback runs once, after the events.
    void Send(std::function<void()> callback);
    // Stops the running transfer; the request then fails.
    void Abort() { cancel_.Cancel(); }

    // Runs the queued transfer (RequestProcessor).
    void Execute(engine::HttpRequest request);

private:
    WebRequest(std::string url, std::shared_ptr<IWebRequestPayload> payload);

    void FinalizeRequest(WebResponse response, engine::HttpHeaders headers);
    void Raise(engine::SyncEvent<>& event);

    std::shared_ptr<IWebRequestPayload> payload_;
    std::vector<std::pair<std::string, std::string>> customHeaders_;
    engine::HttpCancelToken cancel_;
    std::atomic<bool> sent_{false};

    mutable std::mutex mutex_;
    std::function<void()> sendCallback_;
    std::optional<WebResponse> response_;
    engine::HttpHeaders responseHeaders_;
};

class RequestProcessor {
public:
    // Runs a sent request's transfer on a network worker.
    static void CreateRequest(const std::shared_ptr<WebRequest>& request, engine::HttpRequest httpRequest);
};

}  // namespace Mirelo
