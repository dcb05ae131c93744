/*
 * Sends one HTTP request and keeps its reply for the caller. Send turns the public settings,
 * custom headers and payload into a transport request, which passes through RequestProcessor to
 * Execute and on to the transport. Refusals in Send and replies in Execute meet in
 * FinalizeRequest, which stores the result, raises the events and then runs the callback. The
 * reply and the callback are shared between threads under mutex_; the settings and custom headers
 * are read without it, so they have to be complete before Send.
 */
#include "publisher/core/web/WebRequest.h"

// Web requests on the engine's network transport.
//
// Sections:
//   - Payloads
//   - WebRequest: construction and headers
//   - WebRequest: sending, executing, finishing

#include <algorithm>
#include <chrono>

#include "engine/net/HttpTransport.h"
#include "engine/text/Format.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/threading/ThreadUtility.h"

namespace Mirelo {

// ---- Payloads ------------------------------------------------------------------------------------

std::string UrlEncodedPayload::EscapeDataString(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        // Plain char may be signed, and a negative byte would index kHex out of range. As
        // unsigned, the two UTF-8 bytes of "é", C3 and A9, give "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        // The unreserved characters of RFC 3986, spelled out as ranges so that the locale has no
        // say. A space becomes "%20", not "+".
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
                                byte == '~';
        if (unreserved) {
            escaped.push_back(c);
        } else {
            escaped.push_back('%');
            escaped.push_back(kHex[byte >> 4]);
            escaped.push_back(kHex[byte & 0x0F]);
        }
    }
    return escaped;
}

std::shared_ptr<UrlEncodedPayload> UrlEncodedPayload::CreateFromDictionary(
    const std::vector<std::pair<std::string, std::string>>& parameters) {
    std::string query;
    for (const auto& [key, value] : parameters) {
        // The query brings its own "?", because FullUrl appends it to the address without a
        // separator. The pairs (a, "1 2") and (b, "x") give "?a=1%202&b=x"; an empty list gives an
        // empty string.
        query += query.empty() ? "?" : "&";
        query += key;
        query += "=";
        query += EscapeDataString(value);
    }
    return std::make_shared<UrlEncodedPayload>(std::move(query));
}

std::shared_ptr<UrlEncodedPayload> UrlEncodedPayload::CreateFromDictionary(
    const std::map<std::string, std::string>& parameters) {
    // A map hands over its pairs sorted by key; callers who need their own order use the vector
    // overload.
    return CreateFromDictionary(std::vector<std::pair<std::string, std::string>>(parameters.begin(), parameters.end()));
}

// ---- WebRequest: construction and headers --------------------------------------------------------

std::atomic<bool> WebRequest::DispatchEventsToMainThreadByDefault{false};

const std::vector<std::string>& WebRequest::RestrictedHeaders() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = {
        "Accept", "Connection", "Content-Length", "Content-Type", "Date", "Expect", "Host",
        "If-Modified-Since", "Keep-Alive", "Proxy-Connection", "Range", "Referer", "Transfer-Encoding", "User-Agent"};
    return names;
}

const std::vector<std::string>& WebRequest::TransportOwnedHeaders() {
    // Each of these names is also in RestrictedHeaders, so Send has to test this list first.
    static const std::vector<std::string> names = {"Connection", "Content-Length", "Expect", "Host",
                                                   "Keep-Alive", "Proxy-Connection", "Transfer-Encoding"};
    return names;
}

WebRequest::WebRequest(std::string url, std::shared_ptr<IWebRequestPayload> payload)
    : Url(std::move(url)), payload_(payload ? std::move(payload) : std::make_shared<UrlEncodedPayload>()) {
    // Read through payload_, since the parameter has been moved from. A null payload was replaced
    // by an empty UrlEncodedPayload above, which is why the other methods use payload_ without a
    // check.
    ContentType = payload_->ContentType();
    Method = payload_->DefaultMethod();
}

std::shared_ptr<WebRequest> WebRequest::Create(std::string url) { return Create(std::move(url), nullptr); }

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::shared_ptr<IWebRequestPayload> payload) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(payload)));
}

std::string WebRequest::FullUrl() const { return payload_->AttachToUri() ? Url + payload_->Payload() : Url; }

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    // A line break would end the header early and turn the rest of the text into a header of its
    // own; a colon would end the name early.
    if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
        // The logged name is cut to 64 bytes, and the value is left out of the log.
        Log::WarningFormat("WebRequest.SetRequestHeader: refused header '{0}' with a line break or a bad name.",
                           name.substr(0, std::min<std::size_t>(name.size(), 64)));
        return;
    }
    // Setting the same name again replaces the value in its old place. Names are compared exactly
    // here, unlike in Send.
    for (auto& entry : customHeaders_) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    customHeaders_.emplace_back(name, value);
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return responseHeaders_.Get(name);
}

bool WebRequest::HasResponse() const {
    std::lock_guard lock(mutex_);
    return response_.has_value();
}

WebResponse WebRequest::Response() const {
    std::lock_guard lock(mutex_);
    // Before the request has finished this is a default WebResponse; HasResponse tells the two
    // cases apart.
    return response_.value_or(WebResponse{});
}

// ---- WebRequest: sending -------------------------------------------------------------------------

namespace {

// Case does not matter, so "post" works. Any other method, such as "DELETE", gives no value, and
// Send refuses the request.
std::optional<engine::HttpMethod> ParseMethod(std::string_view method) {
    using engine::EqualsIgnoreCase;
    if (EqualsIgnoreCase(method, "GET")) return engine::HttpMethod::Get;
    if (EqualsIgnoreCase(method, "POST")) return engine::HttpMethod::Post;
    if (EqualsIgnoreCase(method, "PUT")) return engine::HttpMethod::Put;
    if (EqualsIgnoreCase(method, "HEAD")) return engine::HttpMethod::Head;
    return std::nullopt;
}

// Header names are case-insensitive in HTTP, so "host" must match "Host".
bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& candidate) { return engine::EqualsIgnoreCase(candidate, name); });
}

}  // namespace

void WebRequest::Send(std::function<void()> callback) {
    // The flag stays set after a refusal too, so a request can be sent only once. The callback of
    // a second call is dropped without being run.
    if (sent_.exchange(true)) {
        Log::Error("WebRequest.Send: the request has already been sent.");
        return;
    }
    {
        // Stored before the checks below, because a refusal finishes the request at once and
        // FinalizeRequest takes the callback from here.
        std::lock_guard lock(mutex_);
        sendCallback_ = std::move(callback);
    }
    const std::string url = FullUrl();
    const auto method = ParseMethod(Method);
    // What the platform would refuse before any byte is sent finishes the request at once with
    // the refusal as its message.
    if (!method) {
        FinalizeRequest(WebResponse{{}, "Unsupported request method '" + Method + "'.", 0, false}, {});
        return;
    }
    // Tests the full address, including a query the payload has added.
    if (!engine::HttpTransport::IsSupportedUrl(url)) {
        FinalizeRequest(WebResponse{{}, "Invalid URI: the address is not an http or https address.", 0, false}, {});
        return;
    }

    engine::HttpRequest http;
    http.method = *method;
    http.url = url;
    // The same span limits the connection and the whole exchange, so even a reply that is still
    // arriving is cut off at Timeout. Zero or less becomes 1 ms.
    const auto timeout = std::chrono::milliseconds(std::max(1, Timeout));
    http.connectTimeout = timeout;
    http.totalTimeout = timeout;
    http.acceptCompressed = AutomaticDecompression;
    http.cancel = cancel_;
    // Set ahead of the custom headers, so a Content-Type given through SetRequestHeader is applied
    // after this one.
    if (!ContentType.empty()) http.headers.Set("Content-Type", ContentType);
    for (const auto& [name, value] : customHeaders_) {
        if (Contains(TransportOwnedHeaders(), name)) {
            Log::WarningFormat("WebRequest.Send: the header '{0}' is written by the transport and was not set.", name);
            continue;
        }
        if (Contains(RestrictedHeaders(), name)) {
            http.headers.Set(name, value);
        } else {
            http.headers.Add(name, value);
        }
    }
    // Applied after the custom headers, so this field has the last word over an Authorization
    // header among them.
    if (!Authorization.empty()) http.headers.Set("Authorization", Authorization);
    // A payload without binary data leaves the body as it was.
    if (auto body = payload_->BinaryData()) http.body = std::move(*body);

    RequestProcessor::CreateRequest(shared_from_this(), std::move(http));
}

void RequestProcessor::CreateRequest(const std::shared_ptr<WebRequest>& request, engine::HttpRequest httpRequest) {
    // With no request there is nobody to notify, so this is only logged.
    if (!request) {
        Log::Error("The data used for starting a thread is not of type 'ResponseThreadData'.");
        return;
    }
    request->Execute(std::move(httpRequest));
}

void WebRequest::Execute(engine::HttpRequest request) {
    // The handler's copy keeps the request alive until its reply has been finalized, even if the
    // caller has let go of it.
    auto self = shared_from_this();
    engine::HttpTransport::Submit(std::move(request), [self](engine::HttpResponse reply) {
        WebResponse response;
        response.success = reply.ok();
        response.code = static_cast<std::int32_t>(reply.status);
        // An error reply (4xx, 5xx) is read like any other: callers log what the server said.
        response.cachedText = std::move(reply.body);
        if (!response.success) {
            // A 404 gives "(404)" in a fixed text; failures without such a status, a time-out for
            // instance, keep the transport's own message. On success the message stays empty.
            response.message = reply.error == engine::HttpErrorKind::ProtocolError && reply.status >= 400
                                   ? engine::Format("The remote server returned an error: ({0}).", reply.status)
                                   : reply.errorMessage;
        }
        self->FinalizeRequest(std::move(response), std::move(reply.headers));
    });
}

void WebRequest::FinalizeRequest(WebResponse response, engine::HttpHeaders headers) {
    // Read now, because response is moved away below.
    const bool success = response.success;
    std::function<void()> callback;
    {
        // The lock is released before any event is raised: a listener that calls Response() takes
        // the same mutex and would otherwise block itself.
        std::lock_guard lock(mutex_);
        response_ = std::move(response);
        responseHeaders_ = std::move(headers);
        callback = std::move(sendCallback_);
        // A moved-from std::function is in an unspecified state, so it is emptied explicitly.
        sendCallback_ = nullptr;
    }
    // The reply is already stored, so listeners can read it. The callback comes after both events.
    Raise(success ? Succeeded : Failed);
    Raise(Executed);
    if (!callback) return;
    if (DispatchEventsInMainThread) {
        // The callback is a local by now, so it can be handed over without touching the request
        // again.
        ThreadUtility::ExecuteOnMainThread(std::move(callback));
    } else {
        callback();
    }
}

void WebRequest::Raise(engine::SyncEvent<>& event) {
    // The shared pointer accompanies the event because the event lives inside this request.
    ThreadUtility::RaiseEvent(event, DispatchEventsInMainThread, shared_from_this());
}

}  // namespace Mirelo
