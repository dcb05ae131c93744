/*
 * Drives WebRequest over real HTTP against a loopback server owned by the fixture and checks both
 * ends of each exchange: what the server received and what the request reports. A test registers a
 * route, creates the request, sets its headers or timeout and passes it to SendAndWait, which
 * pumps the main thread until the callback has run. The server's records and the response are read
 * after that wait. The query encoding is tested on its own, without a server.
 */
#include "publisher/core/web/WebRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "engine/core/MainThread.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"

namespace Mirelo {
namespace {

using engine::testing::LoopbackFault;
using engine::testing::LoopbackReply;
using engine::testing::LoopbackServer;
using namespace std::chrono_literals;

// The order of the calls in Fields is the order of the keys in the JSON, and the POST test
// compares that body as exact text.
struct Ping {
    std::string name;
    int count = 0;
    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("count", count);
    }
};

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override { engine::MainThread::SetMainThread(); }

    // Sends and waits for the callback, counting how often it ran.
    void SendAndWait(const std::shared_ptr<WebRequest>& request) {
        request->Send([this] { ++callbacks; });
        // A failed ASSERT leaves just this helper, not the test that called it, so after a timeout
        // the caller's own checks still run.
        ASSERT_TRUE(engine::testing::DrainUntil([this] { return callbacks.load() > 0; }, 10s));
        // A second callback would have arrived by now if there were one.
        engine::testing::DrainUntil([] { return false; }, 50ms);
    }

    LoopbackServer server;
    // SendAndWait does not reset this, so a test that sends a second request must set it to 0
    // first.
    std::atomic<int> callbacks{0};
};

TEST(UrlEncodedPayloadTest, BuildsTheQueryInOrderWithEscapedValues) {
    EXPECT_EQ(UrlEncodedPayload::CreateFromDictionary(std::vector<std::pair<std::string, std::string>>{})->Payload(), "");
    auto payload = UrlEncodedPayload::CreateFromDictionary(
        std::vector<std::pair<std::string, std::string>>{{"b", "x y&z"}, {"a", "ü/~"}});
    // The pairs keep the vector's order, b before a, where a map would sort them. The ü becomes
    // its two UTF-8 bytes, %C3%BC, and the slash is escaped while the tilde stays.
    EXPECT_EQ(payload->Payload(), "?b=x%20y%26z&a=%C3%BC%2F~");
    EXPECT_TRUE(payload->AttachToUri());
    EXPECT_EQ(payload->DefaultMethod(), "GET");
}

TEST_F(WebRequestTest, AnEmptyQueryIsAGetToTheBareAddress) {
    server.Route("GET", "/status", LoopbackReply{200, "fine"});
    auto request = WebRequest::Create(server.url("/status"),
                                      UrlEncodedPayload::CreateFromDictionary(std::map<std::string, std::string>{}));
    int succeeded = 0;
    request->Succeeded.Add([&] { ++succeeded; });

    SendAndWait(request);

    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(succeeded, 1);
    ASSERT_EQ(server.Requests().size(), 1u);
    // An empty query adds nothing to the target, not even a lone question mark.
    EXPECT_EQ(server.Requests()[0].target, "/status");
    const WebResponse response = request->Response();
    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.code, 200);
    EXPECT_EQ(response.Text(), "fine");
}

TEST_F(WebRequestTest, AJsonPayloadIsAPostBodyWithItsHeaders) {
    server.Route("POST", "/api", LoopbackReply{200, "{}", "application/json", {{"X-Reply", "yes"}}});
    auto request = WebRequest::Create(server.url("/api"), JsonPayload::CreatePostFromObject(Ping{"hello", 3}));
    request->Authorization = "Bearer abc";
    request->SetRequestHeader("X-Custom", "1");
    request->SetRequestHeader("X-Custom", "2");
    request->SetRequestHeader("X-Evil", "a\r\nX-Injected: yes");
    // The caller's length must not win: the body arrives with all its 26 bytes, not cut to 1.
    request->SetRequestHeader("Content-Length", "1");

    SendAndWait(request);

    ASSERT_EQ(server.Requests().size(), 1u);
    const auto sent = server.Requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, R"({"name":"hello","count":3})");
    EXPECT_EQ(sent.Header("Content-Type"), "application/json");
    EXPECT_EQ(sent.Header("Authorization"), "Bearer abc");
    EXPECT_EQ(sent.Header("X-Custom"), "2");
    EXPECT_EQ(sent.Header("X-Evil"), "");
    EXPECT_EQ(sent.Header("X-Injected"), "");
    // The server sent the name as X-Reply, so the lookup ignores case.
    EXPECT_EQ(request->GetResponseHeader("x-reply"), "yes");
}

TEST_F(WebRequestTest, AnErrorReplyFailsButKeepsWhatTheServerSaid) {
    server.Route("GET", "/missing", LoopbackReply{404, "nothing here"});
    auto request = WebRequest::Create(server.url("/missing"));
    int failed = 0;
    int executed = 0;
    request->Failed.Add([&] { ++failed; });
    request->Executed.Add([&] { ++executed; });

    SendAndWait(request);

    EXPECT_EQ(failed, 1);
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(callbacks, 1);
    const WebResponse response = request->Response();
    EXPECT_FALSE(response.success);
    EXPECT_EQ(response.code, 404);
    EXPECT_EQ(response.Text(), "nothing here");
    EXPECT_FALSE(response.message.empty());
}

TEST_F(WebRequestTest, TransportFailuresAndRefusedAddressesFailOnce) {
    server.Route("GET", "/slow", LoopbackReply{200, "late"});
    // The failure expected below comes from the timeout of 200 running out long before this delay
    // is over; without it the reply would be a normal 200.
    server.SetFault("/slow", LoopbackFault{.delay = 2000ms});
    auto slow = WebRequest::Create(server.url("/slow"));
    slow->Timeout = 200;
    SendAndWait(slow);
    EXPECT_FALSE(slow->Response().success);
    EXPECT_EQ(callbacks, 1);

    // With the old 1 left in place the next wait would end at once, before the new callback had
    // run.
    callbacks = 0;
    auto local = WebRequest::Create("file:///etc/hostname");
    SendAndWait(local);
    EXPECT_FALSE(local->Response().success);
    EXPECT_EQ(callbacks, 1);

    // Sending twice is refused: the callback of the second send never runs.
    local->Send([this] { callbacks += 10; });
    engine::testing::DrainUntil([] { return false; }, 50ms);
    // The 1 is from the first send; a callback from the second would have made it 11.
    EXPECT_EQ(callbacks, 1);
}

}  // namespace
}  // namespace Mirelo
