/*
 * Runs real downloads against a loopback server and checks the status code, the event order and
 * the file left on disk. Make builds a request and Watch attaches recorders to its events before
 * the test starts it. WaitForEnd then drains the main-thread queue until Executed arrives, which
 * comes after Succeded or Failed. Faults set on the server produce slow, broken or failing
 * replies. A test that runs several downloads has to clear the executed flag in between, or the
 * next wait would end at once.
 */
#include "publisher/core/web/FileDownloadRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/resources/Files.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempFolder.h"

namespace Mirelo {
namespace {

using Code = FileDownloaderStatusCode;
using engine::testing::LoopbackFault;
using engine::testing::LoopbackReply;
using engine::testing::LoopbackServer;
using namespace std::chrono_literals;

// One download against the loopback server, with its events recorded as they arrive.
class FileDownloadRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own thread becomes the main thread, so draining the queue in WaitForEnd
        // delivers events sent there.
        engine::MainThread::SetMainThread();
    }

    std::string Target(const std::string& name = "file.bin") const { return (folder / name).string(); }

    // The target is file.bin whatever the address, so two downloads in one test meet at the same
    // file. The timeout is in milliseconds.
    std::shared_ptr<FileDownloadRequest> Make(const std::string& path, int timeout = 2000) {
        auto request = FileDownloadRequest::Create(server.url(path), Target(), timeout);
        Watch(request);
        return request;
    }

    // The handlers keep a pointer to the fixture and may run on the download's thread, so they
    // belong on a request before it starts and must not outlive the test.
    void Watch(const std::shared_ptr<FileDownloadRequest>& request) {
        request->DownloadProgressChangedTo.Add([this](float progress) {
            std::lock_guard lock(mutex);
            progressSeen.push_back(progress);
        });
        request->Succeded.Add([this] { order.push_back("succeeded"); });
        request->Failed.Add([this] { order.push_back("failed"); });
        request->Executed.Add([this] {
            order.push_back("executed");
            // The flag is set after the entry is recorded; a test that sees it true can read the
            // order list without a lock.
            executed = true;
        });
    }

    // Waits for the download's last event, draining the main-thread queue meanwhile.
    bool WaitForEnd(std::chrono::milliseconds limit = 10s) {
        // The result is false when the limit passes first, so callers assert on it before they
        // look at anything the download wrote.
        return engine::testing::DrainUntil([this] { return executed.load(); }, limit);
    }

    LoopbackServer server;
    engine::testing::TempFolder folder{"mirelo_download"};
    std::mutex mutex;
    // Handlers append under the mutex; tests read it without the lock, but only once the end has
    // been seen.
    std::vector<float> progressSeen;
    std::vector<std::string> order;  // written by one thread at a time: the events of one download
    std::atomic<bool> executed{false};
};

TEST(FileDownloaderStatusCodeTest, HttpStatusesMapToDownloadCodes) {
    // The pairs sit on the edges of the ranges: 200 to 299 is success, 500 to 599 a server error,
    // and everything else listed, even 0 and 999, a bad request.
    const std::pair<long, std::int32_t> cases[] = {{0, 400},   {199, 400}, {200, 0},   {299, 0},   {300, 400},
                                                   {404, 400}, {499, 400}, {500, 500}, {503, 500}, {599, 500},
                                                   {600, 400}, {999, 400}};
    for (const auto& [status, code] : cases) EXPECT_EQ(Code::AnalyzeHttpStatusCode(status), code) << status;
    EXPECT_EQ(Code::GetMessage(Code::Timeout), "Request timed out.");
    // A number without a known meaning gives an empty text, not a placeholder.
    EXPECT_TRUE(Code::GetMessage(3).empty());
}

TEST_F(FileDownloadRequestTest, DownloadsTheFileWithProgressAndEndsWithSuccessThenExecuted) {
    const std::string body(200000, 'x');
    server.Route("GET", "/file.bin", LoopbackReply{200, body, "application/octet-stream"});
    // Pauses between the parts stretch the reply, which gives progress a chance to be reported
    // before the end.
    server.SetFault("/file.bin", LoopbackFault{.slowChunks = 4, .chunkDelay = 20ms});
    auto request = Make("/file.bin");

    request->StartDownload();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_TRUE(request->Completed());
    EXPECT_EQ(request->StatusCode(), Code::Success);
    EXPECT_EQ(order, (std::vector<std::string>{"succeeded", "executed"}));
    EXPECT_FLOAT_EQ(request->DownloadProgress(), 1.0f);
    // This stops the test before back() is used on an empty list.
    ASSERT_FALSE(progressSeen.empty());
    EXPECT_FLOAT_EQ(progressSeen.back(), 1.0f);
    // Progress may repeat a value but must not fall; starting at 1 gives each entry a predecessor.
    for (std::size_t i = 1; i < progressSeen.size(); ++i) EXPECT_GE(progressSeen[i], progressSeen[i - 1]);
    auto saved = engine::Files::ReadText(Target());
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value(), body);
}

TEST_F(FileDownloadRequestTest, FailedRepliesEndWithTheirCodesAndLeaveNoFile) {
    struct Case {
        const char* name;
        LoopbackFault fault;
        std::int32_t code;
    };
    const Case cases[] = {
        {"not found", LoopbackFault{.status = 404}, Code::BadWebRequest},
        {"server error", LoopbackFault{.status = 503}, Code::ServerError},
        {"no reply at all", LoopbackFault{.dropConnection = true}, Code::BadWebRequest},
        // A reply that began with 200 and broke off: the 200 maps to success, which a failure
        // reports as an unknown error.
        {"dropped after 200", LoopbackFault{.dropAfterBytes = 10}, Code::UnknownError},
    };
    server.Route("GET", "/file.bin", LoopbackReply{200, std::string(5000, 'y')});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault("/file.bin", c.fault);
        // Without this reset the wait would end at once on the previous case's flag, and the order
        // list would still hold its events.
        executed = false;
        order.clear();
        auto request = Make("/file.bin");
        request->StartDownload();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(request->StatusCode(), c.code);
        EXPECT_FALSE(request->Error().empty());
        EXPECT_EQ(order, (std::vector<std::string>{"failed", "executed"}));
        // A leftover file would also make the next case fail early, because overwriting is off by
        // default.
        EXPECT_FALSE(std::filesystem::exists(Target()));
    }
}

TEST_F(FileDownloadRequestTest, AnExistingFileWithoutOverwriteFailsAtOnceWithoutNetworkAccess) {
    server.Route("GET", "/file.bin", LoopbackReply{200, "new"});
    ASSERT_TRUE(engine::Files::WriteText(Target(), "old").ok());
    auto request = Make("/file.bin");

    request->StartDownload();

    // The refusal happens on the calling thread, before anything is queued.
    EXPECT_TRUE(executed);
    EXPECT_EQ(request->StatusCode(), Code::FileAlreadyExist);
    EXPECT_EQ(request->Error(), "Destination target file (" + Target() +
                                    ") exists. Set OverwriteIfExists to true, if you want to enable file overwrites.");
    // Neither the server nor the old file was touched: the check comes before the request is sent.
    EXPECT_EQ(server.RequestCount("/file.bin"), 0u);
    EXPECT_EQ(engine::Files::ReadText(Target()).value(), "old");

    executed = false;
    auto overwrite = Make("/file.bin");
    // The flag has to be set before the start, since that is where the existing file is checked.
    overwrite->OverwriteIfExists = true;
    overwrite->StartDownload();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(overwrite->StatusCode(), Code::Success);
    EXPECT_EQ(engine::Files::ReadText(Target()).value(), "new");
}

TEST_F(FileDownloadRequestTest, NoProgressForTheWholeTimeoutFailsAsTimedOut) {
    server.Route("GET", "/file.bin", LoopbackReply{200, std::string(3000, 'z')});
    // The pause of 1500 ms is five times the timeout of 300 ms, so the request gives up while it
    // waits for more data.
    server.SetFault("/file.bin", LoopbackFault{.slowChunks = 3, .chunkDelay = 1500ms});
    auto request = Make("/file.bin", 300);

    request->StartDownload();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(request->StatusCode(), Code::Timeout);
    EXPECT_EQ(request->Error(), "Request timed out.");
    EXPECT_FALSE(std::filesystem::exists(Target()));
}

TEST_F(FileDownloadRequestTest, SteadyProgressRunsPastTheTimeout) {
    server.Route("GET", "/file.bin", LoopbackReply{200, std::string(8000, 'z')});
    // Eight pauses of 100 ms add up to about 800 ms, twice the timeout, yet no single gap comes
    // near 400 ms. The timeout therefore measures silence, not the whole duration.
    server.SetFault("/file.bin", LoopbackFault{.slowChunks = 8, .chunkDelay = 100ms});
    auto request = Make("/file.bin", 400);

    request->StartDownload();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(request->StatusCode(), Code::Success);
}

TEST_F(FileDownloadRequestTest, CancelEndsTheDownloadAsCancelled) {
    server.Route("GET", "/file.bin", LoopbackReply{200, std::string(8000, 'c')});
    // Each gap of 300 ms stays below the default timeout of 2000 ms, so a timeout cannot end the
    // download first, and the remaining parts leave time to cancel.
    server.SetFault("/file.bin", LoopbackFault{.slowChunks = 8, .chunkDelay = 300ms});
    auto request = Make("/file.bin");
    // Atomic because the progress event may come from the download's thread while this one polls.
    std::atomic<bool> firstBytes{false};
    request->DownloadProgressChanged.Add([&] { firstBytes = true; });

    request->StartDownload();
    // Waiting for the first progress makes sure the cancel hits a running transfer and not one
    // that has yet to begin.
    ASSERT_TRUE(engine::testing::DrainUntil([&] { return firstBytes.load(); }));
    request->CancelDownload();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(request->StatusCode(), Code::WebRequestCanceled);
    EXPECT_EQ(request->Error(), "Request has been cancelled.");
    EXPECT_FALSE(std::filesystem::exists(Target()));
}

TEST_F(FileDownloadRequestTest, RedirectsAreFollowedOnlyToWebAddresses) {
    server.Route("GET", "/real.bin", LoopbackReply{200, "moved"});
    server.Redirect("GET", "/file.bin", server.url("/real.bin"), 302);
    auto followed = Make("/file.bin");
    followed->StartDownload();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(followed->StatusCode(), Code::Success);
    EXPECT_EQ(engine::Files::ReadText(Target()).value(), "moved");
    // The file has to go, or the second download would be refused because its target exists and
    // never reach the redirect.
    std::filesystem::remove(Target());

    // A redirect to a local file is never followed: the download fails on the redirect reply.
    executed = false;
    server.Redirect("GET", "/file.bin", "file:///etc/hostname", 302);
    auto refused = Make("/file.bin");
    refused->StartDownload();
    ASSERT_TRUE(WaitForEnd());
    // The redirect reply itself becomes the result: 302 lies outside the success and server error
    // ranges, so it maps to a bad request.
    EXPECT_EQ(refused->StatusCode(), Code::BadWebRequest);
    EXPECT_FALSE(std::filesystem::exists(Target()));
}

TEST_F(FileDownloadRequestTest, EventsGoThroughTheMainThreadWhenAsked) {
    server.Route("GET", "/file.bin", LoopbackReply{200, "main"});
    auto request = Make("/file.bin");
    // Set before the start, so that even the first event goes through the queue.
    request->DispatchEventsInMainThread = true;
    std::thread::id eventThread;
    request->Succeded.Add([&] { eventThread = std::this_thread::get_id(); });

    request->StartDownload();
    // Nothing arrives until the main thread drains its queue.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(executed);
    ASSERT_TRUE(WaitForEnd());
    // The handler ran while WaitForEnd drained the queue, so its thread is this one.
    EXPECT_EQ(eventThread, std::this_thread::get_id());
}

TEST_F(FileDownloadRequestTest, ADownloadTooLargeForItsLimitFailsAndLeavesNoFile) {
    server.Route("GET", "/file.bin", LoopbackReply{200, std::string(100000, 'L')});
    auto request = Make("/file.bin");
    // The body is a hundred times larger than this limit. The reply itself is a plain 200, so the
    // failure is reported as a saving error and not as a web error.
    request->MaxFileBytes = 1000;

    request->StartDownload();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(request->StatusCode(), Code::FileSaveFailed);
    EXPECT_FALSE(std::filesystem::exists(Target()));
}

TEST_F(FileDownloadRequestTest, AFileNameFromTheAddressMustBeAPlainName) {
    const std::string root = folder.path().string();
    // All folders point at the temporary one, so the expected destination is simply that folder
    // plus the file name.
    Mirelo::Application::CacheRuntimeValues({root, root, root, root, false});
    // The name is the last part of the address without the query, here picture.png.
    auto plain = FileDownloadRequest::Create(server.url("/dir/picture.png?size=2"), TargetDirectory::PersistentDataPath);
    EXPECT_EQ(plain->destinationPath(), (folder / "picture.png").string());

    // The first address ends in a step up and the second in an empty name; neither can name a
    // file, so the destination stays empty.
    for (const char* path : {"/dir/..", "/dir/"}) {
        SCOPED_TRACE(path);
        executed = false;
        auto hostile = FileDownloadRequest::Create(server.url(path), TargetDirectory::PersistentDataPath);
        Watch(hostile);
        EXPECT_TRUE(hostile->destinationPath().empty());
        hostile->StartDownload();
        // An empty destination fails inside StartDownload, before anything is queued, so no wait
        // is needed.
        EXPECT_TRUE(executed);
        EXPECT_EQ(hostile->StatusCode(), Code::UnknownError);
    }
    // This covers the whole test so far: the valid request was only created, and the two others
    // ended before reaching the server.
    EXPECT_EQ(server.Requests().size(), 0u);

    // Before the folders are known a relative destination would land in the working directory.
    Mirelo::Application::CacheRuntimeValues({});
    EXPECT_TRUE(FileDownloadRequest::Create(server.url("/a.png"), TargetDirectory::PersistentDataPath)
                    ->destinationPath()
                    .empty());
}

}  // namespace
}  // namespace Mirelo
