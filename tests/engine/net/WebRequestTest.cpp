// WebRequest: main-thread requests whose outcome lands only at a Drain of the main-thread
// queue, the mapping of every failure onto the four result kinds, downloads to files, abort,
// and the safety of moving or dropping a request while it runs.

#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using engine::testing::DrainUntil;
using engine::testing::LoopbackFault;
using engine::testing::LoopbackReply;
using engine::testing::LoopbackServer;

// The server and the folder are members, so each test gets fresh ones, and routes, request counts
// and saved files do not carry over. The main-thread queue is shared by the whole process, which
// is why SetUp has to empty it. Requests are locals of the test bodies and are gone before the
// server and the folder are destroyed.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Marks the thread that runs the test as the main one; the callback test later compares
        // against it with IsCurrent.
        MainThread::SetMainThread();
        MainThread::Drain();  // nothing left over from an earlier test
    }

    // Sends and drains the main-thread queue until the request is done.
    static void SendAndFinish(WebRequest& request) {
        // The operation is kept to show that it reports done in the same drain as the request. The
        // ASSERT on a timeout returns from this helper only, so the calling test still runs its
        // own checks afterwards.
        auto operation = request.Send();
        ASSERT_TRUE(DrainUntil([&] { return request.isDone; })) << request.url;
        EXPECT_TRUE(operation.IsDone());
    }

    LoopbackServer server;
    engine::testing::TempFolder folder{"hole-webrequest"};
};

// The test splits "the transfer has ended" from "the request shows it": it first waits on the
// queue length without draining, checks that every field is still untouched, and drains only then.
TEST_F(WebRequestTest, GetFillsTheReplyOnlyAtAMainThreadDrain) {
    server.Route("GET", "/level", LoopbackReply{200, "level-data", "text/plain", {{"ETag", "v7"}}});
    WebRequest request = WebRequest::Get(server.url("/level"));
    request.SetRequestHeader("X-Player", "p1");

    auto operation = request.Send();
    // The worker finishes and posts, but nothing changes until the main thread drains.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (MainThread::Pending() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // Extra time after the completion was queued, so that a worker writing straight into the
    // request would be caught by the checks below.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(request.isDone);
    EXPECT_FALSE(operation.IsDone());
    EXPECT_EQ(request.result, WebRequestResult::InProgress);
    EXPECT_TRUE(request.text.empty());

    ASSERT_TRUE(DrainUntil([&] { return request.isDone; }));
    EXPECT_EQ(request.result, WebRequestResult::Success);
    EXPECT_EQ(request.responseCode, 200);
    EXPECT_EQ(request.text, "level-data");
    // The ten characters of "level-data"; bytes() and text give the same body.
    EXPECT_EQ(request.bytes().size(), 10u);
    // The server sent the name as "ETag", so the lookup has to ignore case.
    EXPECT_EQ(request.GetResponseHeader("etag").value_or(""), "v7");
    EXPECT_FLOAT_EQ(request.downloadProgress, 1.0f);
    EXPECT_TRUE(request.error.empty());
    EXPECT_EQ(server.Requests().at(0).Header("X-Player"), "p1");
}

TEST_F(WebRequestTest, PostAndPutSendBodyAndContentType) {
    for (const bool put : {false, true}) {
        const std::string verb = put ? "PUT" : "POST";
        SCOPED_TRACE(verb);
        // The fixture's server serves both passes. Without this the PUT pass would find two
        // recorded requests, the POST first, and the size check would fail.
        server.ClearRequests();
        server.Route(verb, "/save", LoopbackReply{200, "saved"});
        WebRequest request = put ? WebRequest::Put(server.url("/save"), "{\"n\":1}", "application/json")
                                 : WebRequest::Post(server.url("/save"), "{\"n\":1}", "application/json");
        SendAndFinish(request);

        EXPECT_EQ(request.result, WebRequestResult::Success) << request.error;
        const auto received = server.Requests();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].method, verb);
        EXPECT_EQ(received[0].body, "{\"n\":1}");
        EXPECT_EQ(received[0].Header("Content-Type"), "application/json");
    }
}

// Each row sets up one way to fail and names the coarse result, the status code and the finer
// error kind it must give. A status code of 0 means that no reply arrived before the failure.
TEST_F(WebRequestTest, FailuresMapOntoTheFourResultKinds) {
    server.Route("GET", "/missing", LoopbackReply{404, "nope"});
    server.Route("GET", "/drop", LoopbackReply{200, "x"});
    server.SetFault("/drop", LoopbackFault{.dropConnection = true});
    server.Route("GET", "/stall", LoopbackReply{200, "x"});
    // The reply is held back for 5 s while the row for this route allows 1 s, so the request's own
    // timeout has to end it.
    server.SetFault("/stall", LoopbackFault{.delay = 5s});
    server.Route("GET", "/file", LoopbackReply{200, "content"});
    // A plain file cannot contain "x.bin", so the download path below it can never be created. The
    // transfer itself works, which is why that row expects status 200 together with a processing
    // error.
    std::ofstream(folder / "blocker") << "a file where a folder should be";

    struct Case {
        std::string url;
        int timeout;
        std::filesystem::path downloadPath;
        WebRequestResult result;
        long responseCode;
        // Tells apart what the result lumps together: a dropped connection and a timeout are both
        // ConnectionError, but only the second has the kind Timeout.
        HttpErrorKind kind;
    };
    // A timeout of 0 does not expire at once, since the rows using it reach their replies. The
    // last two rows use schemes other than HTTP, which must end as ordinary failed requests with a
    // message, through the same completion path.
    const std::vector<Case> cases = {
        {server.url("/missing"), 0, {}, WebRequestResult::ProtocolError, 404, HttpErrorKind::ProtocolError},
        {server.url("/drop"), 0, {}, WebRequestResult::ConnectionError, 0, HttpErrorKind::ConnectionError},
        {server.url("/stall"), 1, {}, WebRequestResult::ConnectionError, 0, HttpErrorKind::Timeout},
        {server.url("/file"), 0, folder / "blocker" / "x.bin", WebRequestResult::DataProcessingError, 200,
         HttpErrorKind::DataProcessingError},
        {"file:///etc/hosts", 0, {}, WebRequestResult::ConnectionError, 0, HttpErrorKind::ConnectionError},
        {"ftp://127.0.0.1/x", 0, {}, WebRequestResult::ConnectionError, 0, HttpErrorKind::ConnectionError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        WebRequest request = WebRequest::Get(c.url);
        request.timeout = c.timeout;
        request.downloadPath = c.downloadPath;
        SendAndFinish(request);
        EXPECT_EQ(request.result, c.result);
        EXPECT_EQ(request.responseCode, c.responseCode);
        EXPECT_EQ(request.errorKind, c.kind);
        EXPECT_FALSE(request.error.empty());
    }
    // An error status is a final answer: the request is not repeated.
    EXPECT_EQ(server.RequestCount("/missing"), 1u);
}

// The chain /a to /b to /c needs two hops, and the limits 0, 2 and 1 try the three outcomes. Zero
// does not count as exceeding the limit: the redirect itself is the successful reply, and the
// caller can read its Location.
TEST_F(WebRequestTest, RedirectLimitZeroHandsBackTheRedirect) {
    server.Redirect("GET", "/a", server.url("/b"), 302);
    server.Redirect("GET", "/b", server.url("/c"), 302);
    server.Route("GET", "/c", LoopbackReply{200, "end"});

    WebRequest refused = WebRequest::Get(server.url("/a"));
    refused.redirectLimit = 0;
    SendAndFinish(refused);
    EXPECT_EQ(refused.result, WebRequestResult::Success);
    EXPECT_EQ(refused.responseCode, 302);
    EXPECT_EQ(refused.GetResponseHeader("Location").value_or(""), server.url("/b"));

    WebRequest followed = WebRequest::Get(server.url("/a"));
    // Exactly enough: one hop to /b, one to /c.
    followed.redirectLimit = 2;
    SendAndFinish(followed);
    EXPECT_EQ(followed.text, "end");

    WebRequest tooMany = WebRequest::Get(server.url("/a"));
    // The hop to /b uses up the limit, and /b answers with another redirect, so this ends as an
    // error and not as a 302 handed back.
    tooMany.redirectLimit = 1;
    SendAndFinish(tooMany);
    EXPECT_EQ(tooMany.result, WebRequestResult::ProtocolError);
}

TEST_F(WebRequestTest, ProgressShowsWhileABodyOfKnownSizeArrives) {
    const std::string body(4000, 'b');
    server.Route("GET", "/sized", [this, body](const httplib::Request&, httplib::Response& response) {
        // The total size is given up front, so the client can work out a fraction while the body
        // is still arriving. The body is captured by value because the provider runs after the
        // route handler has returned.
        response.set_content_provider(body.size(), "application/octet-stream",
                                      [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                          server.InterruptibleSleep(30ms);
                                          // Sends 500 bytes per call, so 4000 bytes take eight
                                          // calls with a 30 ms pause each, about a quarter of a
                                          // second in which progress can be seen. The min keeps
                                          // the write inside the body.
                                          return sink.write(body.data() + offset, std::min<size_t>(500, body.size() - offset));
                                      });
    });
    WebRequest request = WebRequest::Get(server.url("/sized"));
    request.Send();

    // Some value strictly between nothing and everything must show before the end.
    float midway = 0.0f;
    // DrainUntil evaluates this before and after each drain, so it doubles as a sampler. The value
    // is kept only while the request is running and strictly between 0 and 1, so neither the start
    // nor the final 1 can satisfy the check on midway.
    ASSERT_TRUE(DrainUntil([&] {
        const float now = request.downloadProgress;
        if (!request.isDone && now > 0.0f && now < 1.0f) midway = now;
        return request.isDone;
    }));
    EXPECT_GT(midway, 0.0f);
    EXPECT_FLOAT_EQ(request.downloadProgress, 1.0f);
    EXPECT_EQ(request.downloadedBytes, 4000u);
}

TEST_F(WebRequestTest, DownloadToFileRenamesOnSuccessAndLeavesNothingOnFailure) {
    server.Route("GET", "/asset", LoopbackReply{200, "asset-bytes"});
    server.Route("GET", "/broken", LoopbackReply{200, std::string(2000, 'x')});
    // The connection breaks after 500 of the 2000 bytes, when part of the body may already be on
    // disk.
    server.SetFault("/broken", LoopbackFault{.dropAfterBytes = 500});

    WebRequest good = WebRequest::Get(server.url("/asset"));
    good.downloadPath = folder / "asset.bin";
    SendAndFinish(good);
    ASSERT_EQ(good.result, WebRequestResult::Success) << good.error;
    std::ifstream in(good.downloadPath);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), "asset-bytes");
    // A body that went to a file is not kept in memory as well.
    EXPECT_TRUE(good.text.empty());

    WebRequest bad = WebRequest::Get(server.url("/broken"));
    bad.downloadPath = folder / "broken.bin";
    SendAndFinish(bad);
    EXPECT_EQ(bad.result, WebRequestResult::ConnectionError);
    // The single entry is asset.bin from the first download. Counting entries also catches a
    // partial file left under some other name, which a check for broken.bin would miss.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(WebRequestTest, AbortEndsARunningRequest) {
    server.Route("GET", "/long", LoopbackReply{200, std::string(5000, 'l')});
    // Fifty chunks at 40 ms make the transfer last about 2 s, long enough to abort it midway.
    server.SetFault("/long", LoopbackFault{.slowChunks = 50, .chunkDelay = 40ms});
    WebRequest request = WebRequest::Get(server.url("/long"));
    request.Send();
    // Waits for the first bytes, so that the abort meets a running transfer and not one that has
    // yet to start.
    ASSERT_TRUE(DrainUntil([&] { return request.downloadedBytes > 0; }));

    request.Abort();

    // The end is awaited through the queue, as for any other outcome, and not expected right after
    // Abort.
    ASSERT_TRUE(DrainUntil([&] { return request.isDone; }));
    EXPECT_EQ(request.result, WebRequestResult::ConnectionError);
    // The result is the same as for a network failure; only the kind and the message show that the
    // caller ended it.
    EXPECT_EQ(request.errorKind, HttpErrorKind::Cancelled);
    EXPECT_EQ(request.error, "Request aborted");
}

TEST_F(WebRequestTest, CallbackRunsOnTheMainThreadAndMovedRequestsKeepTheirOutcome) {
    server.Route("GET", "/ping", LoopbackReply{200, "pong"});
    int calls = 0;
    bool onMain = false;
    // Declared after the variables the callback captures by reference, so the request is destroyed
    // before they are.
    std::optional<WebRequest> holder;
    {
        WebRequest request = WebRequest::Get(server.url("/ping"));
        request.Send([&](WebRequest& done) {
            ++calls;
            onMain = MainThread::IsCurrent();
            EXPECT_EQ(done.text, "pong");
        });
        // The moved-from request is destroyed at the end of this block. That must not cancel the
        // transfer, although destroying a request that still owns one does, and the completion has
        // to find the request at its new address.
        holder.emplace(std::move(request));  // moved while the transfer runs
    }
    ASSERT_TRUE(DrainUntil([&] { return holder->isDone; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(holder->text, "pong");
}

// Sending 100 chunks at 50 ms would take about 5 s. The operation has to be done within 3 s, so
// waiting for the whole body would fail the test.
TEST_F(WebRequestTest, DroppingARunningRequestCancelsItAndDropsItsCompletion) {
    server.Route("GET", "/slow", LoopbackReply{200, std::string(5000, 's')});
    server.SetFault("/slow", LoopbackFault{.slowChunks = 100, .chunkDelay = 50ms});
    int calls = 0;
    // Lives outside the block because it must stay usable after the request it came from is gone.
    WebRequestOperation operation;
    {
        WebRequest request = WebRequest::Get(server.url("/slow"));
        operation = request.Send([&](WebRequest&) { ++calls; });
    }
    // The cancelled transfer still reports its end to the queue; that marks the operation done
    // but reaches no request.
    ASSERT_TRUE(DrainUntil([&] { return operation.IsDone(); }, 3s));
    EXPECT_EQ(calls, 0);
}

// Shared between the test and the routine through a shared_ptr, so the test can still read it
// after the routine's frame has been destroyed.
struct RoutineOutcome {
    bool finished = false;
    WebRequestResult result = WebRequestResult::InProgress;
    std::string text;
    long responseCode = 0;
};

// Both parameters are taken by value: they are copied into the coroutine frame, where a reference
// could dangle once the routine is suspended. The request lives in that frame too, so destroying
// the frame destroys the request and thereby cancels it.
Routine FetchInRoutine(std::string url, std::shared_ptr<RoutineOutcome> outcome) {
    WebRequest request = WebRequest::Get(std::move(url));
    request.timeout = 5;
    co_await request.Send();
    outcome->result = request.result;
    outcome->text = request.text;
    outcome->responseCode = request.responseCode;
    // Set last, so whoever sees it true finds the other fields filled in.
    outcome->finished = true;
}

// Adds nothing to Component; it only gives the routines an owner.
struct Fetcher : Component {};

// Runs frames of the real loop until `done` holds; the network answers in real time, so each
// frame also gives the workers a moment.
bool RunFramesUntil(Engine& engine, const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    // The limit is measured in real time, while the engine advances by a fixed 1/60 s per step.
    // Nothing here drains the queue explicitly, so completions have to arrive through Step.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine.Step(1.0f / 60.0f);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST_F(WebRequestTest, RoutineAwaitsTheRequestAcrossFrames) {
    server.Route("GET", "/score", LoopbackReply{200, "1234"});
    server.Route("GET", "/lost", LoopbackReply{410, "gone"});
    Engine engine{ClockMode::Manual};
    auto* fetcher = SceneObject::Create("Fetcher")->AddComponent<Fetcher>();
    auto found = std::make_shared<RoutineOutcome>();
    auto lost = std::make_shared<RoutineOutcome>();
    // Two routines with one owner wait at the same time, and a failed request has to resume its
    // routine just as a successful one does.
    fetcher->StartRoutine(FetchInRoutine(server.url("/score"), found));
    fetcher->StartRoutine(FetchInRoutine(server.url("/lost"), lost));
    EXPECT_FALSE(found->finished);

    ASSERT_TRUE(RunFramesUntil(engine, [&] { return found->finished && lost->finished; }));
    EXPECT_EQ(found->result, WebRequestResult::Success);
    EXPECT_EQ(found->text, "1234");
    EXPECT_EQ(lost->result, WebRequestResult::ProtocolError);
    EXPECT_EQ(lost->responseCode, 410);
}

TEST_F(WebRequestTest, DestroyedOwnerStopsTheRoutineAndItsRequest) {
    server.Route("GET", "/slow", LoopbackReply{200, std::string(5000, 's')});
    server.SetFault("/slow", LoopbackFault{.slowChunks = 100, .chunkDelay = 50ms});
    Engine engine{ClockMode::Manual};
    SceneObject* object = SceneObject::Create("Fetcher");
    auto* fetcher = object->AddComponent<Fetcher>();
    auto outcome = std::make_shared<RoutineOutcome>();
    fetcher->StartRoutine(FetchInRoutine(server.url("/slow"), outcome));
    // Makes sure the server has received the request, so the owner is destroyed while the routine
    // is waiting on a live transfer.
    ASSERT_TRUE(RunFramesUntil(engine, [&] { return server.RequestCount("/slow") == 1; }));

    Destroy(object);
    engine.Step(1.0f / 60.0f);

    // Nothing is left to resume, and frames go on normally while the aborted transfer winds down.
    RunFramesUntil(engine, [] { return false; }, 200ms);
    // The condition above is never true, so those frames run for the full 200 ms and the returned
    // false is expected. The outcome is still readable because the test holds its own reference.
    EXPECT_FALSE(outcome->finished);
}

TEST_F(WebRequestTest, SendingTwiceIsRefused) {
    server.Route("GET", "/once", LoopbackReply{200, "1"});
    // Created before the sends, so it sees the error logged by the second one.
    LogCapture log;
    WebRequest request = WebRequest::Get(server.url("/once"));
    request.Send();
    // Must neither start a second transfer nor disturb the first, which still completes below.
    request.Send();
    ASSERT_TRUE(DrainUntil([&] { return request.isDone; }));
    EXPECT_EQ(log.Count(LogType::Error, "sent once"), 1);
    EXPECT_EQ(server.RequestCount("/once"), 1u);
}

}  // namespace
}  // namespace engine
