/*
 * Builds requests from the client's options and hands them to HttpTransport, queued behind a Task
 * or run on the calling thread. Get and Post go through the token overload of Send to the plain
 * one. Default headers join only at sending, so a request fresh from MakeRequest lacks them.
 */
#include "engine/net/HttpClient.h"

#include "engine/net/HttpTransport.h"

namespace engine {

HttpRequest HttpClient::MakeRequest(HttpMethod method, std::string url) const {
    HttpRequest request;
    request.method = method;
    request.url = std::move(url);
    request.connectTimeout = options_.connectTimeout;
    request.totalTimeout = options_.totalTimeout;
    request.redirects = options_.redirects;
    request.maxRedirects = options_.maxRedirects;
    request.acceptCompressed = options_.acceptCompressed;
    request.maxBodyBytes = options_.maxBodyBytes;
    return request;
}

HttpRequest HttpClient::MakePost(std::string url, std::string body, std::string contentType) const {
    HttpRequest request = MakeRequest(HttpMethod::Post, std::move(url));
    request.body = std::move(body);
    // With an empty type the header stays unset, and a default Content-Type from the options can
    // still fill it.
    if (!contentType.empty()) request.headers.Set("Content-Type", std::move(contentType));
    return request;
}

void HttpClient::AddDefaultHeaders(HttpRequest& request) const {
    for (const auto& [name, value] : options_.defaultHeaders.Entries()) {
        // Has also sees defaults added earlier in this loop, so of a name listed twice only the
        // first value is sent.
        if (!request.headers.Has(name)) request.headers.Add(name, value);
    }
}

Task<HttpResponse> HttpClient::Send(HttpRequest request) const {
    AddDefaultHeaders(request);
    TaskCompletionSource<HttpResponse> source;
    Task<HttpResponse> task = source.GetTask();
    // The callback keeps its own copy of `source`, since Send returns before the transfer ends.
    HttpTransport::Submit(std::move(request), [source](HttpResponse response) mutable {
        source.TrySetResult(std::move(response));
    });
    return task;
}

Task<HttpResponse> HttpClient::Send(HttpRequest request, HttpCancelToken cancel) const {
    // Replaces the token the request carried, even when the new one is a default token.
    request.cancel = std::move(cancel);
    return Send(std::move(request));
}

Task<HttpResponse> HttpClient::Get(std::string url, HttpCancelToken cancel) const {
    return Send(MakeGet(std::move(url)), std::move(cancel));
}

Task<HttpResponse> HttpClient::Post(std::string url, std::string body, std::string contentType,
                                    HttpCancelToken cancel) const {
    return Send(MakePost(std::move(url), std::move(body), std::move(contentType)), std::move(cancel));
}

HttpResponse HttpClient::SendAndWait(HttpRequest request) const {
    AddDefaultHeaders(request);
    return HttpTransport::Perform(request);
}

}  // namespace engine
