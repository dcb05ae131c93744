// HttpClient: tasks that complete with the response on a worker and continue where they were
// awaited, the client's settings applied to its requests, and cancellation as a value.

#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include "tests/engine/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using engine::testing::DrainUntil;
using engine::testing::LoopbackFault;
using engine::testing::LoopbackReply;
using engine::testing::LoopbackServer;

// Result of one fetch, held through a shared_ptr by both the test and the coroutine. The response
// stays empty until the reply has arrived.
struct Outcome {
    std::optional<HttpResponse> response;
    bool resumedOnMainThread = false;
};

// Takes its parameters by value: they are stored in the coroutine frame and so outlive the await,
// where references to the caller's temporaries would dangle.
Task<void> FetchInto(HttpClient client, std::string url, std::shared_ptr<Outcome> outcome) {
    HttpResponse response = co_await client.Get(std::move(url));
    // Read straight after the await, because this is where the thread of the continuation shows.
    outcome->resumedOnMainThread = MainThread::IsCurrent();
    outcome->response = std::move(response);
}

class HttpClientTest : public ::testing::Test {
protected:
    // Registers the thread that runs the test as the main thread, which the resumption check
    // compares against.
    void SetUp() override { MainThread::SetMainThread(); }

    static HttpClientOptions ShortTimeouts() {
        HttpClientOptions options;
        options.connectTimeout = 2s;
        options.totalTimeout = 5s;
        return options;
    }

    LoopbackServer server;
};

TEST_F(HttpClientTest, AwaitOnTheMainThreadContinuesThereWithTheResponse) {
    server.Route("GET", "/data", LoopbackReply{200, "{\"ok\":true}", "application/json"});
    auto outcome = std::make_shared<Outcome>();

    Task<void> fetch = FetchInto(HttpClient(ShortTimeouts()), server.url("/data"), outcome);

    // The continuation has to run on this very thread, so the test keeps draining work here;
    // blocking on the task would leave nobody to resume the coroutine.
    ASSERT_TRUE(DrainUntil([&] { return fetch.IsCompleted(); }));
    EXPECT_TRUE(fetch.IsCompletedSuccessfully());
    ASSERT_TRUE(outcome->response.has_value());
    EXPECT_TRUE(outcome->response->ok());
    EXPECT_EQ(outcome->response->body, "{\"ok\":true}");
    EXPECT_TRUE(outcome->resumedOnMainThread);
}

TEST_F(HttpClientTest, TaskCompletesOnAWorkerForBlockingWaitersOffTheMainThread) {
    server.Route("POST", "/queue", [](const httplib::Request& q, httplib::Response& r) {
        // Echoes the content type and the body in one string, so a single comparison covers both.
        r.status = 201;
        r.set_content(q.get_header_value("Content-Type") + "|" + q.body, "text/plain");
    });
    HttpClient client(ShortTimeouts());
    std::optional<HttpResponse> response;
    // Result blocks, so it is called on a thread of its own. The main thread sits in join and
    // drains nothing, which means the task must complete without its help. The join also orders
    // the write of response before the reads below.
    std::thread waiter([&] { response = client.Post(server.url("/queue"), "{}", "application/json").Result(); });
    waiter.join();

    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->body, "application/json|{}");
}

TEST_F(HttpClientTest, ClientSettingsShapeItsRequests) {
    server.Redirect("GET", "/click", "https://store.example/details?id=game", 302);
    HttpClientOptions options = ShortTimeouts();
    options.redirects = RedirectPolicy::Refuse;
    options.defaultHeaders.Set("X-Client", "default");
    options.defaultHeaders.Set("X-Both", "default");
    HttpClient client(options);

    HttpRequest request = client.MakeGet(server.url("/click"));
    // A header set on the request wins over the client's default of the same name; X-Client has no
    // such override and goes out unchanged.
    request.headers.Set("X-Both", "mine");
    const HttpResponse response = client.SendAndWait(request);

    // With redirects refused, the 302 itself is the result and the address in Location is not
    // contacted.
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.Header("Location").value_or(""), "https://store.example/details?id=game");
    const auto received = server.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Header("X-Client"), "default");
    EXPECT_EQ(received[0].Header("X-Both"), "mine");
}

TEST_F(HttpClientTest, CancelledRequestCompletesWithCancelledResponse) {
    server.Route("GET", "/slow", LoopbackReply{200, std::string(5000, 's')});
    // Fifty chunks 40 ms apart take about 2 s, inside the 5 s total time-out, so the cancellation
    // is what ends the transfer.
    server.SetFault("/slow", LoopbackFault{.slowChunks = 50, .chunkDelay = 40ms});
    HttpClient client(ShortTimeouts());
    HttpCancelToken cancel;
    HttpRequest request = client.MakeGet(server.url("/slow"));
    // The token is captured by value; its copies share one state, so cancelling this one reaches
    // the request being sent.
    request.onProgress = [cancel](const HttpProgress&) { cancel.Cancel(); };

    Task<HttpResponse> task = client.Send(std::move(request), cancel);
    std::optional<HttpResponse> response;
    std::thread waiter([&] { response = task.Result(); });
    waiter.join();

    ASSERT_TRUE(response.has_value());
    // Cancellation is an ordinary result: Result returns a response with an error kind, and the
    // task is not faulted.
    EXPECT_FALSE(task.IsFaulted());
    EXPECT_EQ(response->error, HttpErrorKind::Cancelled);
}

}  // namespace
}  // namespace engine
