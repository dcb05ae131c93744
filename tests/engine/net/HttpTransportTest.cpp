// The libcurl core against a real loopback server: replies, failures of every kind, redirects,
// downloads to files and the checks made before anything goes on the wire. Every request carries
// short time-outs so that a fault in the transport fails the test instead of hanging it.

#include "engine/net/HttpTransport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <zlib.h>

#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using engine::testing::LoopbackFault;
using engine::testing::LoopbackReply;
using engine::testing::LoopbackServer;

class HttpTransportTest : public ::testing::Test {
protected:
    // Builds a request to this test's own server. Tests that need other limits or another address
    // overwrite the fields afterwards.
    HttpRequest Request(HttpMethod method, std::string_view path) const {
        HttpRequest request;
        request.method = method;
        request.url = server.url(path);
        request.connectTimeout = 2s;
        request.totalTimeout = 5s;
        return request;
    }

    static std::string ReadFile(const std::filesystem::path& path) {
        // Binary mode keeps the bytes as they are, without newline translation. A file that cannot
        // be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Files in the download folder other than the expected ones: leftovers of a failed download.
    std::vector<std::string> FolderEntries() const {
        // Lists each direct entry by name, with a subfolder counted as one entry. The iteration
        // order is unspecified, so callers look only at the number of entries.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    LoopbackServer server;
    engine::testing::TempFolder folder{"hole-net"};
};

TEST_F(HttpTransportTest, GetDeliversStatusHeadersAndBodyAndSendsRequestHeaders) {
    server.Route("GET", "/hello", LoopbackReply{200, "hi there", "text/plain", {{"X-Answer", "42"}}});
    auto request = Request(HttpMethod::Get, "/hello?x=1");
    request.headers.Set("X-Game", "hole");
    request.headers.Set("Authorization", "Bearer abc");

    const HttpResponse response = HttpTransport::Perform(request);

    ASSERT_EQ(response.error, HttpErrorKind::Success) << response.errorMessage;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.text(), "hi there");
    // Asked for in lower case although the server sent X-Answer: header names match regardless of
    // case.
    EXPECT_EQ(response.Header("x-answer").value_or(""), "42");
    EXPECT_EQ(response.Header("Content-Type").value_or(""), "text/plain");
    const auto received = server.Requests();
    // Stops the test here if nothing was received, since the lines below index the first element.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    // The route is registered without a query, but the recorded target keeps it as sent.
    EXPECT_EQ(received[0].target, "/hello?x=1");
    EXPECT_EQ(received[0].Header("X-Game"), "hole");
    EXPECT_EQ(received[0].Header("Authorization"), "Bearer abc");
}

TEST_F(HttpTransportTest, PostAndPutSendTheirBodyAndContentType) {
    for (const auto method : {HttpMethod::Post, HttpMethod::Put}) {
        SCOPED_TRACE(std::string(HttpMethodName(method)));
        const std::string verb(HttpMethodName(method));
        // The server is shared by both passes, so the log is emptied to make received[0] belong to
        // the current method.
        server.ClearRequests();
        server.Route(verb, "/echo", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content(q.method + ":" + q.body, "application/json");
        });
        auto request = Request(method, "/echo");
        // Seven bytes of JSON, a zero byte and four letters make 12. The length is given because
        // construction from a plain literal would stop at the zero.
        request.body = std::string("{\"a\":1}\0tail", 12);  // bytes, not a C string
        request.headers.Set("Content-Type", "application/json");

        const HttpResponse response = HttpTransport::Perform(request);

        ASSERT_TRUE(response.ok()) << response.errorMessage;
        EXPECT_EQ(response.body, verb + ":" + request.body);
        const auto received = server.Requests();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].Header("Content-Type"), "application/json");
        // An Expect header would ask the server for an interim reply before the body is sent, so
        // the transport must leave it out.
        EXPECT_EQ(received[0].Header("Expect"), "");
    }
}

TEST_F(HttpTransportTest, EmptyPostBodyIsSentAsZeroLength) {
    server.Route("POST", "/empty", [](const httplib::Request& q, httplib::Response& r) {
        // Reports the header as received: a request without Content-Length would give "len=" and
        // fail the comparison, so the zero has to be sent explicitly.
        r.set_content("len=" + q.get_header_value("Content-Length"), "text/plain");
    });
    const HttpResponse response = HttpTransport::Perform(Request(HttpMethod::Post, "/empty"));
    ASSERT_TRUE(response.ok()) << response.errorMessage;
    EXPECT_EQ(response.body, "len=0");
}

TEST_F(HttpTransportTest, ProgressGrowsToTheWholeBody) {
    const std::string body(4000, 'x');
    server.Route("GET", "/slow", LoopbackReply{200, body});
    // Four chunks with pauses between them give the client a chance to report progress before the
    // body is complete.
    server.SetFault("/slow", LoopbackFault{.slowChunks = 4, .chunkDelay = 20ms});
    std::vector<HttpProgress> seen;
    auto request = Request(HttpMethod::Get, "/slow");
    // Perform returns only after the transfer has ended, so the list can be captured by reference
    // and read afterwards.
    request.onProgress = [&](const HttpProgress& p) { seen.push_back(p); };

    const HttpResponse response = HttpTransport::Perform(request);

    ASSERT_TRUE(response.ok()) << response.errorMessage;
    EXPECT_EQ(response.body, body);
    ASSERT_GE(seen.size(), 2u);
    // Counts may repeat but must not go back. The first report must lie below 4000 and the last
    // must equal it, which shows that progress arrives during the transfer and covers all of it.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].bytesReceived, seen[i - 1].bytesReceived);
    EXPECT_LT(seen.front().bytesReceived, 4000);
    EXPECT_EQ(seen.back().bytesReceived, 4000);
    EXPECT_FLOAT_EQ(seen.back().Fraction(), 1.0f);
}

TEST_F(HttpTransportTest, ErrorStatusIsProtocolErrorAndKeepsTheReply) {
    server.Route("GET", "/missing", LoopbackReply{404, "no such thing"});
    server.Route("GET", "/broken", LoopbackReply{200, "fine"});
    // The fault overrides the status of the route, so the 200 registered above reaches the client
    // as 503.
    server.SetFault("/broken", LoopbackFault{.status = 503});

    const HttpResponse missing = HttpTransport::Perform(Request(HttpMethod::Get, "/missing"));
    // The exchange itself worked, but an error status still counts as an error; status and body
    // stay available to the caller.
    EXPECT_EQ(missing.error, HttpErrorKind::ProtocolError);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no such thing");
    EXPECT_FALSE(missing.errorMessage.empty());

    const HttpResponse broken = HttpTransport::Perform(Request(HttpMethod::Get, "/broken"));
    EXPECT_EQ(broken.error, HttpErrorKind::ProtocolError);
    EXPECT_EQ(broken.status, 503);
}

TEST_F(HttpTransportTest, ScriptedBodyAndRedirectFaultsReachTheClient) {
    server.Route("GET", "/json", LoopbackReply{200, "{\"ok\":true}", "application/json"});
    server.Route("GET", "/elsewhere", LoopbackReply{200, "moved here"});
    // Pairs a fault with the status and body the client must see while it is in force.
    struct Case {
        LoopbackFault fault;
        long status;
        std::string body;
    };
    // An empty replacement body is still a replacement, so the first case expects no body at all.
    // In the last case the client follows the 301 by default and reports the status and body of
    // the page it reached.
    const std::vector<Case> cases = {
        {LoopbackFault{.replaceBody = ""}, 200, ""},
        {LoopbackFault{.replaceBody = "{oops"}, 200, "{oops"},
        {LoopbackFault{.status = 500, .replaceBody = "<html>"}, 500, "<html>"},
        {LoopbackFault{.redirectTo = server.url("/elsewhere"), .redirectStatus = 301}, 200, "moved here"},
    };
    for (const auto& c : cases) {
        server.SetFault("/json", c.fault);
        const HttpResponse response = HttpTransport::Perform(Request(HttpMethod::Get, "/json"));
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body, c.body);
    }
    // Faults lie over a route without changing it: once cleared, the original reply is served
    // again.
    server.ClearFault("/json");
    EXPECT_EQ(HttpTransport::Perform(Request(HttpMethod::Get, "/json")).body, "{\"ok\":true}");
}

TEST_F(HttpTransportTest, SilentServerEndsInTimeout) {
    server.Route("GET", "/stall", LoopbackReply{200, "late"});
    // The server stays silent for 5 s, far longer than either time-out set below.
    server.SetFault("/stall", LoopbackFault{.delay = 5s});

    auto total = Request(HttpMethod::Get, "/stall");
    total.totalTimeout = 300ms;
    const auto started = std::chrono::steady_clock::now();
    const HttpResponse byTotal = HttpTransport::Perform(total);
    EXPECT_EQ(byTotal.error, HttpErrorKind::Timeout) << byTotal.errorMessage;
    // The bound of 3 s leaves a slow machine plenty of room over the 300 ms limit, yet stays under
    // the 5 s delay, so a client that waited for the reply would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

    // The stall time-out ends a transfer that the total time-out would still allow.
    auto stall = Request(HttpMethod::Get, "/stall");
    stall.stallTimeout = 200ms;
    const HttpResponse byStall = HttpTransport::Perform(stall);
    EXPECT_EQ(byStall.error, HttpErrorKind::Timeout) << byStall.errorMessage;
}

TEST_F(HttpTransportTest, SteadyTrickleOutlivesTheStallTimeout) {
    server.Route("GET", "/trickle", LoopbackReply{200, std::string(1200, 'y')});
    // Twelve chunks of 100 bytes, 100 ms apart, take about 1.2 s. That is twice the stall
    // time-out, so a limit measured from the start of the transfer would end it too early.
    server.SetFault("/trickle", LoopbackFault{.slowChunks = 12, .chunkDelay = 100ms});
    auto request = Request(HttpMethod::Get, "/trickle");
    request.stallTimeout = 600ms;  // shorter than the whole transfer, longer than any pause

    const HttpResponse response = HttpTransport::Perform(request);
    EXPECT_TRUE(response.ok()) << response.errorMessage;
    EXPECT_EQ(response.body.size(), 1200u);
}

TEST_F(HttpTransportTest, CancelStopsARunningDownload) {
    server.Route("GET", "/big", LoopbackReply{200, std::string(10000, 'z')});
    // Fifty chunks at 50 ms stretch the transfer to about 2.5 s, so a cancellation at the first
    // progress report arrives while data is still coming.
    server.SetFault("/big", LoopbackFault{.slowChunks = 50, .chunkDelay = 50ms});
    auto request = Request(HttpMethod::Get, "/big");
    request.downloadPath = folder / "big.bin";
    // A copy of the request's own token; both share one state, so the callback can stop the
    // transfer without referring to the request.
    HttpCancelToken cancel = request.cancel;
    request.onProgress = [cancel](const HttpProgress&) { cancel.Cancel(); };

    const HttpResponse response = HttpTransport::Perform(request);

    EXPECT_EQ(response.error, HttpErrorKind::Cancelled);
    EXPECT_LT(response.bytesReceived, 10000);
    // Neither the target nor a partial file may remain after a cancelled download.
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(HttpTransportTest, CancelBeforeStartSendsNothing) {
    auto request = Request(HttpMethod::Get, "/any");
    // Perform has to look at the token before it connects; the empty request log below shows that
    // it did.
    request.cancel.Cancel();
    EXPECT_EQ(HttpTransport::Perform(request).error, HttpErrorKind::Cancelled);
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(HttpTransportTest, LostConnectionsAreConnectionErrors) {
    server.Route("GET", "/drop", LoopbackReply{200, "never"});
    server.SetFault("/drop", LoopbackFault{.dropConnection = true});
    server.Route("GET", "/half", LoopbackReply{200, std::string(1000, 'h')});
    // The reply announces 1000 bytes and breaks off after 100. The client must notice the
    // shortfall and not accept the part it has as a whole body.
    server.SetFault("/half", LoopbackFault{.dropAfterBytes = 100});

    const HttpResponse dropped = HttpTransport::Perform(Request(HttpMethod::Get, "/drop"));
    EXPECT_EQ(dropped.error, HttpErrorKind::ConnectionError) << dropped.errorMessage;
    // No status line ever arrived, so the status keeps the value 0.
    EXPECT_EQ(dropped.status, 0);

    const HttpResponse half = HttpTransport::Perform(Request(HttpMethod::Get, "/half"));
    EXPECT_EQ(half.error, HttpErrorKind::ConnectionError) << half.errorMessage;

    // Nothing listens on the port of a server that has gone.
    std::string deadUrl;
    {
        LoopbackServer gone;
        deadUrl = gone.url("/x");
    }
    // Built for the live server only to get the short time-outs; the address is replaced on the
    // next line.
    HttpRequest refused = Request(HttpMethod::Get, "/");
    refused.url = deadUrl;
    EXPECT_EQ(HttpTransport::Perform(refused).error, HttpErrorKind::ConnectionError);
}

TEST_F(HttpTransportTest, RefusedRedirectReturnsTheRedirectItself) {
    server.Redirect("GET", "/click", "https://store.example/app?id=1", 301);
    auto request = Request(HttpMethod::Get, "/click");
    request.redirects = RedirectPolicy::Refuse;

    const HttpResponse response = HttpTransport::Perform(request);

    // A refused redirect is a success and not an error, so the caller reads the target from
    // Location and decides for itself.
    EXPECT_EQ(response.error, HttpErrorKind::Success) << response.errorMessage;
    EXPECT_EQ(response.status, 301);
    EXPECT_EQ(response.Header("Location").value_or(""), "https://store.example/app?id=1");
    // One logged request means that nothing was sent after the 301.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpTransportTest, FollowedRedirectsStopAtTheLimit) {
    server.Redirect("GET", "/a", server.url("/b"), 302);
    server.Redirect("GET", "/b", server.url("/final"), 301);
    server.Route("GET", "/final", LoopbackReply{200, "arrived", "text/plain", {{"X-Hop", "last"}}});

    auto within = Request(HttpMethod::Get, "/a");
    // The way from /a over /b to /final takes two redirects, so a limit of 2 is just enough and
    // the limit of 1 further down fails at the second.
    within.maxRedirects = 2;
    const HttpResponse followed = HttpTransport::Perform(within);
    ASSERT_TRUE(followed.ok()) << followed.errorMessage;
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");
    // The effective address is that of the last hop, not the one first asked for.
    EXPECT_EQ(followed.effectiveUrl, server.url("/final"));
    EXPECT_EQ(followed.Header("X-Hop").value_or(""), "last");
    EXPECT_FALSE(followed.Header("Location").has_value());  // only the last reply's headers

    auto beyond = Request(HttpMethod::Get, "/a");
    beyond.maxRedirects = 1;
    EXPECT_EQ(HttpTransport::Perform(beyond).error, HttpErrorKind::ProtocolError);
}

TEST_F(HttpTransportTest, SameOriginRedirectsStayOnTheOriginAndSendNoBodyAgain) {
    // A second server on the same machine has its own port, which is enough to make it a different
    // origin.
    LoopbackServer elsewhere;
    server.Route("GET", "/b", LoopbackReply{200, "here"});
    server.Route("POST", "/b", LoopbackReply{200, "posted here"});
    elsewhere.Route("GET", "/b", LoopbackReply{200, "there"});
    elsewhere.Route("POST", "/b", LoopbackReply{200, "posted there"});
    server.Redirect("GET", "/a", server.url("/b"), 302);
    server.Redirect("GET", "/hop", "/a", 301);  // relative, resolved on the same origin
    server.Redirect("GET", "/away", elsewhere.url("/b"), 302);
    server.Redirect("POST", "/away", elsewhere.url("/b"), 307);
    server.Redirect("POST", "/keep", server.url("/b"), 307);
    server.Redirect("POST", "/keep308", server.url("/b"), 308);
    server.Redirect("POST", "/see", server.url("/b"), 303);
    server.Redirect("POST", "/moved", server.url("/b"), 302);
    // One start address with its expected end: a status of 200 means the redirect was followed,
    // and a 3xx means it was handed back.
    struct Case {
        HttpMethod method;
        const char* path;
        long status;
        const char* body;
        const char* handedBackTo;  // the redirect's target when it was not followed
    };
    // Named strings, because the table keeps only their c_str pointers and they must live as long
    // as it does.
    const std::string away = elsewhere.url("/b");
    const std::string here = server.url("/b");
    const Case cases[] = {
        {HttpMethod::Get, "/a", 200, "here", ""},
        {HttpMethod::Get, "/hop", 200, "here", ""},
        {HttpMethod::Get, "/away", 302, "", away.c_str()},
        {HttpMethod::Post, "/away", 307, "", away.c_str()},
        // a 307 or 308 would send the body again: handed back
        {HttpMethod::Post, "/keep", 307, "", here.c_str()},
        {HttpMethod::Post, "/keep308", 308, "", here.c_str()},
        // a 303, and a 302 of a POST, go on as a GET without the body
        {HttpMethod::Post, "/see", 200, "here", ""},
        {HttpMethod::Post, "/moved", 200, "here", ""},
    };
    for (const auto& c : cases) {
        server.ClearRequests();
        auto request = Request(c.method, c.path);
        request.redirects = RedirectPolicy::SameOrigin;
        if (c.method == HttpMethod::Post) {
            request.body = R"({"GUID":"secret"})";
            request.headers.Set("Content-Type", "application/json");
        }
        const HttpResponse response = HttpTransport::Perform(request);
        // A redirect that was handed back is also ok, so this holds for each row of the table.
        ASSERT_TRUE(response.ok()) << c.path << ": " << response.errorMessage;
        EXPECT_EQ(response.status, c.status) << c.path;
        // The body is compared only where the redirect was followed and a route supplied the text.
        if (c.status == 200) {
            EXPECT_EQ(response.body, c.body) << c.path;
        }
        // Empty after a followed redirect, otherwise the full target address, which lets the
        // caller continue by hand.
        EXPECT_EQ(response.redirectUrl, c.handedBackTo) << c.path;
        for (const auto& received : server.Requests()) {
            // A path other than the starting one belongs to a follow-up request. Such a request
            // must be a GET without body or content type, even when the first was a POST, so that
            // the data goes out only once.
            if (received.path != c.path) {
                EXPECT_EQ(received.method, "GET") << c.path;
                EXPECT_EQ(received.body, "") << c.path;
                EXPECT_EQ(received.Header("Content-Type"), "") << c.path;
            }
        }
    }
    // This log is not cleared between the cases, so it covers the whole table: neither the GET nor
    // the POST to /away was followed.
    EXPECT_TRUE(elsewhere.Requests().empty());

    auto beyond = Request(HttpMethod::Get, "/hop");
    beyond.redirects = RedirectPolicy::SameOrigin;
    // From /hop over /a to /b takes two redirects, so the limit also ends a chain that stays on
    // one origin.
    beyond.maxRedirects = 1;
    EXPECT_EQ(HttpTransport::Perform(beyond).error, HttpErrorKind::ProtocolError);
}

TEST(HttpTransportOriginTest, OriginsAreSchemeHostAndPort) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Host names match in any letter case, and a missing port equals the default one, 443 for
    // https and 80 for http. Text before an @ is user information, so the host is what follows it.
    // An address that cannot be parsed matches nothing, not even itself.
    const Case cases[] = {
        {"https://rewards.example:3000/login", "https://rewards.example:3000/Sats/getReward?x=1", true},
        {"https://Rewards.Example/a", "https://rewards.example:443/b", true},
        {"http://127.0.0.1/a", "http://127.0.0.1:80/b", true},
        {"https://rewards.example/a", "http://rewards.example/a", false},  // no step down to http
        {"http://rewards.example/a", "https://rewards.example/a", false},
        {"https://rewards.example/a", "https://rewards.example:8443/a", false},
        {"https://rewards.example/a", "https://evil.example/a", false},
        {"https://rewards.example/a", "https://rewards.example.evil.example/a", false},
        {"https://rewards.example/a", "https://rewards.example@evil.example/a", false},
        {"https://rewards.example/a", "file:///etc/passwd", false},
        {"https://rewards.example/a", "", false},
        {"not an address", "not an address", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpTransport::IsSameOrigin(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(HttpTransportTest, RedirectToAnotherSchemeIsNotFollowed) {
    // Redirects are followed by default, so the target's scheme is what has to stop this one;
    // otherwise the text of a local file could end up in the body.
    server.Redirect("GET", "/sneaky", "file:///etc/passwd", 302);
    const HttpResponse response = HttpTransport::Perform(Request(HttpMethod::Get, "/sneaky"));
    EXPECT_FALSE(response.ok());
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpTransportTest, DownloadSavesTheFileOnlyOnSuccess) {
    const std::string payload(3000, 'p');
    server.Route("GET", "/file", LoopbackReply{200, payload, "application/octet-stream"});
    server.Route("GET", "/gone", LoopbackReply{404, "not here"});
    server.Route("GET", "/cut", LoopbackReply{200, payload});
    // This reply starts as a 200 and breaks off after 1000 of 3000 bytes, so a good status alone
    // must not be enough to put the file in place.
    server.SetFault("/cut", LoopbackFault{.dropAfterBytes = 1000});

    auto good = Request(HttpMethod::Get, "/file");
    good.downloadPath = folder / "sub" / "asset.bin";  // the folder is made as needed
    const HttpResponse saved = HttpTransport::Perform(good);
    ASSERT_TRUE(saved.ok()) << saved.errorMessage;
    EXPECT_EQ(saved.savedFile, good.downloadPath);
    // The bytes went to the file, so the in-memory body stays empty.
    EXPECT_TRUE(saved.body.empty());
    EXPECT_EQ(ReadFile(good.downloadPath), payload);
    // Lists the subfolder with a lambda called on the spot. Exactly one name may appear, which
    // also rules out a temporary file left beside the asset.
    EXPECT_EQ(std::vector<std::string>{"asset.bin"}, [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder / "sub")) names.push_back(e.path().filename().string());
        return names;
    }());

    // A failed download leaves what was at the target untouched, and no partial file beside it.
    const auto target = folder / "kept.bin";
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // first download begins.
    std::ofstream(target) << "old";
    // One download fails by its status, the other by a connection lost midway; both must keep the
    // old file.
    for (const char* path : {"/gone", "/cut"}) {
        SCOPED_TRACE(path);
        auto bad = Request(HttpMethod::Get, path);
        bad.downloadPath = target;
        const HttpResponse failed = HttpTransport::Perform(bad);
        EXPECT_FALSE(failed.ok());
        EXPECT_TRUE(failed.savedFile.empty());
        EXPECT_EQ(ReadFile(target), "old");
        EXPECT_EQ(FolderEntries().size(), 2u);  // "sub" and "kept.bin"
    }
    auto gone = Request(HttpMethod::Get, "/gone");
    gone.downloadPath = folder / "never.bin";
    const HttpResponse notFound = HttpTransport::Perform(gone);
    EXPECT_EQ(notFound.status, 404);
    // Although a download path was set, the text of an error reply is kept in memory and not
    // written to the target.
    EXPECT_EQ(notFound.body, "not here");  // an error reply stays readable
    EXPECT_FALSE(std::filesystem::exists(gone.downloadPath));
}

TEST_F(HttpTransportTest, UnsupportedAddressesAreRefusedBeforeSending) {
    // The last two entries have no scheme. libcurl would guess one for a bare host, so the
    // transport has to reject them itself.
    for (const char* url : {"file:///etc/hosts", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "", "127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        HttpRequest request;
        request.url = url;
        const HttpResponse response = HttpTransport::Perform(request);
        EXPECT_EQ(response.error, HttpErrorKind::ConnectionError);
        EXPECT_TRUE(response.body.empty());
    }
    // The scheme is compared without regard to case.
    EXPECT_TRUE(HttpTransport::IsSupportedUrl("HTTPS://example.org"));
}

TEST_F(HttpTransportTest, HeaderInjectionIsRefused) {
    // A line break inside a value would start another header line on the wire. A name that is
    // empty or contains a space is not a valid header name either.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"X-Evil", "a\r\nX-Injected: 1"}, {"Bad Name", "v"}, {"", "v"}, {"X-Nl", "a\nb"}}) {
        auto request = Request(HttpMethod::Get, "/any");
        request.headers.Add(name, value);
        EXPECT_EQ(HttpTransport::Perform(request).error, HttpErrorKind::DataProcessingError) << name;
    }
    // Counts over the whole loop: each bad header was refused before a connection carried
    // anything.
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(HttpTransportTest, UnreadableRepliesAreDataProcessingErrors) {
    server.Route("GET", "/huge", LoopbackReply{200, std::string(5000, 'h')});
    auto huge = Request(HttpMethod::Get, "/huge");
    // The body is five times this limit, so the transfer fails instead of returning the first 1000
    // bytes.
    huge.maxBodyBytes = 1000;
    EXPECT_EQ(HttpTransport::Perform(huge).error, HttpErrorKind::DataProcessingError);

    // The header promises gzip but the body is plain text, so decoding fails once the request
    // accepts compressed replies.
    server.Route("GET", "/zip", LoopbackReply{200, "this is not gzip", "text/plain", {{"Content-Encoding", "gzip"}}});
    auto zipped = Request(HttpMethod::Get, "/zip");
    zipped.acceptCompressed = true;
    EXPECT_EQ(HttpTransport::Perform(zipped).error, HttpErrorKind::DataProcessingError);
}

TEST_F(HttpTransportTest, CompressedRepliesAreDecoded) {
    const std::string text(5000, 'c');
    server.Route("GET", "/text", LoopbackReply{200, text, "text/plain"});
    auto request = Request(HttpMethod::Get, "/text");
    request.acceptCompressed = true;
    const HttpResponse response = HttpTransport::Perform(request);
    ASSERT_TRUE(response.ok()) << response.errorMessage;
    EXPECT_EQ(response.body, text);
    // The decoded body looks the same however it travelled, so the request header is checked as
    // well to show that gzip was offered.
    EXPECT_NE(server.Requests().at(0).Header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST_F(HttpTransportTest, SubmitRunsOffTheCallingThread) {
    server.Route("GET", "/async", LoopbackReply{200, "later"});
    std::mutex mutex;
    std::condition_variable done;
    std::optional<HttpResponse> result;
    std::thread::id completionThread;

    HttpTransport::Submit(Request(HttpMethod::Get, "/async"), [&](HttpResponse response) {
        // Completion runs on another thread, so the result is stored under the mutex that the
        // waiting test uses.
        std::lock_guard lock(mutex);
        result = std::move(response);
        completionThread = std::this_thread::get_id();
        done.notify_all();
    });

    std::unique_lock lock(mutex);
    // The predicate is tested before waiting, so a completion that came first is not missed, and a
    // spurious wake-up does not end the wait.
    ASSERT_TRUE(done.wait_for(lock, 5s, [&] { return result.has_value(); }));
    EXPECT_EQ(result->body, "later");
    EXPECT_NE(completionThread, std::this_thread::get_id());
}

// Outcomes of submitted transfers, shared with their completions so that a completion arriving
// after the test body ended still has somewhere to go.
struct Submitted {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, HttpResponse>> done;  // in completion order

    // The returned callback holds a plain this and does not keep the object alive. Callers wrap it
    // in a lambda that owns the shared_ptr.
    std::function<void(HttpResponse)> Completion(std::string name) {
        return [this, name = std::move(name)](HttpResponse response) {
            std::lock_guard lock(mutex);
            done.emplace_back(name, std::move(response));
            changed.notify_all();
        };
    }
    // Waits until at least count transfers have completed, counting those already done, and
    // returns false when the limit runs out first.
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return done.size() >= count; });
    }
    // Returns a copy made under the lock, so the caller can read it while other completions still
    // arrive. When several entries share a name, the earliest is returned.
    std::optional<HttpResponse> Find(const std::string& name) {
        std::lock_guard lock(mutex);
        for (const auto& [key, response] : done) {
            if (key == name) return response;
        }
        return std::nullopt;
    }
};

// Transfers of a reply that a server trickles out over 30 s, which take workers for as long.
class HttpTransportLaneTest : public HttpTransportTest {
protected:
    HttpTransportLaneTest() {
        // With 300 bytes in 300 chunks, one byte arrives every 100 ms.
        server.Route("GET", "/trickle", LoopbackReply{200, std::string(300, 't')});
        server.SetFault("/trickle", LoopbackFault{.slowChunks = 300, .chunkDelay = 100ms});
    }

    // One slow transfer: a download into the folder, or a reply held in memory.
    void SubmitSlow(bool download) {
        auto slow = Request(HttpMethod::Get, "/trickle");
        // Raised from the fixture's 5 s, which would end the transfer long before its 30 s are
        // over and free the worker.
        slow.totalTimeout = 60s;
        if (download) {
            // Longer than the 100 ms between chunks, so the trickle does not count as a stall.
            slow.stallTimeout = 5s;
            // The number of transfers so far gives each download its own file: file0, file1 and so
            // on. It is read before the token is added below.
            slow.downloadPath = folder / ("file" + std::to_string(slowOnes.size()));
        }
        // Copied before the request is moved away; the copy still cancels the submitted transfer.
        slowOnes.push_back(slow.cancel);
        // The init-capture copies the shared_ptr, so the record lives as long as the callback even
        // if the fixture is already gone.
        HttpTransport::Submit(std::move(slow), [submitted = submitted](HttpResponse r) {
            submitted->Completion("slow")(std::move(r));
        });
    }

    std::shared_ptr<Submitted> submitted = std::make_shared<Submitted>();
    std::vector<HttpCancelToken> slowOnes;
};

TEST_F(HttpTransportLaneTest, SlowDownloadsAndSlowRepliesLeaveRoomForARequest) {
    server.Route("GET", "/quick", LoopbackReply{200, "answer"});

    // More long downloads than there are standing workers, and slow replies held in memory.
    for (int i = 0; i < HttpTransport::kWorkerCount; ++i) SubmitSlow(/*download=*/true);
    for (int i = 0; i < 2; ++i) SubmitSlow(/*download=*/false);
    auto quick = Request(HttpMethod::Get, "/quick");
    // Far shorter than the 30 s of a slow transfer, so the request cannot succeed by waiting for
    // one to end.
    quick.totalTimeout = 2s;
    HttpTransport::Submit(std::move(quick), [submitted = submitted](HttpResponse r) {
        submitted->Completion("quick")(std::move(r));
    });

    ASSERT_TRUE(submitted->WaitFor(1, 10s));
    {
        // The lock ends with this block, because WaitFor below takes the same mutex and would
        // deadlock if it were still held here.
        std::lock_guard lock(submitted->mutex);
        EXPECT_EQ(submitted->done.front().first, "quick") << "the request waited for a slow transfer";
        EXPECT_TRUE(submitted->done.front().second.ok()) << submitted->done.front().second.errorMessage;
        EXPECT_EQ(submitted->done.front().second.body, "answer");
    }
    for (const auto& token : slowOnes) token.Cancel();
    // Cancelled transfers still report their completion. Waiting for all of them, plus the quick
    // one, ends the test with no transfer in progress while the fixture is torn down.
    EXPECT_TRUE(submitted->WaitFor(slowOnes.size() + 1, 10s));
}

TEST_F(HttpTransportLaneTest, QueuedTransferThatCannotStartInTimeFailsWithItsTimeout) {
    server.Route("GET", "/late", LoopbackReply{200, "too late"});

    // Fill the download lane, then queue one more download behind it with a short time-out.
    for (int i = 0; i < HttpTransport::kDownloadLane; ++i) SubmitSlow(/*download=*/true);
    auto late = Request(HttpMethod::Get, "/late");
    // The limit includes time spent in the queue: the slow downloads need 30 s, so these 300 ms
    // pass before a place becomes free.
    late.totalTimeout = 300ms;
    late.stallTimeout = 5s;
    late.downloadPath = folder / "late";
    HttpTransport::Submit(std::move(late), [submitted = submitted](HttpResponse r) {
        submitted->Completion("late")(std::move(r));
    });

    ASSERT_TRUE(submitted->WaitFor(1, 10s));
    const auto outcome = submitted->Find("late");
    // The first completion must be the late one; if a slow download had finished earlier, Find
    // would return nothing here.
    ASSERT_TRUE(outcome.has_value()) << "a slow download ended first";
    EXPECT_EQ(outcome->error, HttpErrorKind::Timeout);
    // The transfer failed while still queued, so the server never saw it and no file was created.
    EXPECT_EQ(server.RequestCount("/late"), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "late"));

    for (const auto& token : slowOnes) token.Cancel();
    EXPECT_TRUE(submitted->WaitFor(slowOnes.size() + 1, 10s));
}

// A reply of `size` zero bytes, deflate-compressed to a few kilobytes.
std::string DeflatedZeros(std::size_t size) {
    const std::string plain(size, '\0');
    // compressBound gives the largest size the output can need. compress2 reads length as the
    // buffer's capacity and overwrites it with the size used, to which the string is then cut.
    uLongf length = compressBound(static_cast<uLong>(plain.size()));
    std::string packed(length, '\0');
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a string.
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                        reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()), 9),
              Z_OK);
    packed.resize(length);
    return packed;
}

TEST_F(HttpTransportTest, InMemoryLimitHoldsForTheInflatedSize) {
    // Twice the default limit once inflated, while the next check keeps the size on the wire below
    // 64 KiB. The refusal therefore has to come from counting inflated bytes and not received
    // ones.
    const std::size_t inflated = static_cast<std::size_t>(kDefaultMaxBodyBytes) * 2;
    const std::string packed = DeflatedZeros(inflated);
    ASSERT_LT(packed.size(), 64u * 1024);
    server.Route("GET", "/bomb", LoopbackReply{200, packed, "application/octet-stream", {{"Content-Encoding", "deflate"}}});

    auto request = Request(HttpMethod::Get, "/bomb");
    request.acceptCompressed = true;
    const HttpResponse refused = HttpTransport::Perform(request);
    EXPECT_EQ(refused.error, HttpErrorKind::DataProcessingError);
    // The refused reply may hold nothing or a part up to the limit, but not more.
    EXPECT_TRUE(refused.body.empty() || refused.body.size() <= static_cast<std::size_t>(kDefaultMaxBodyBytes));

    // A caller that expects a large reply raises the limit.
    request.maxBodyBytes = static_cast<std::int64_t>(inflated);
    // The limit is inclusive: a body of exactly maxBodyBytes is accepted.
    const HttpResponse accepted = HttpTransport::Perform(request);
    ASSERT_TRUE(accepted.ok()) << accepted.errorMessage;
    EXPECT_EQ(accepted.body.size(), inflated);
}

}  // namespace
}  // namespace engine
