/*
 * Checks how AssetsDownloadManager shares a limited number of download slots among creatives and
 * how each result reaches the creatives that asked for it. ScriptedAssetsService takes the place
 * of the real downloads: its mode decides when an answer comes, failing lists the addresses that
 * fail, and Started and Bounds record what was requested. In Held mode an answer waits for
 * Release, which lets a test fix the order of events. Files are queued directly or through an
 * AdQueue, so the queue's own prefetching is exercised too.
 */
#include "publisher/crosspromo/AssetsDownloadManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/MainThread.h"
#include "publisher/crosspromo/AdQueue.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/publisher/crosspromo/CrossPromoTestSupport.h"

namespace Mirelo::CrossPromo {
namespace {

using Testing::AnswerMode;
using Testing::ScriptedAssetsService;

std::shared_ptr<AdData> Element(const std::string& name) {
    auto element = std::make_shared<AdData>();
    element->name = name;
    element->remoteContentAssetUrl = "https://ads/" + name + ".mp4";
    return element;
}

class AssetsDownloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override { engine::MainThread::SetMainThread(); }
    void TearDown() override {
        // Workers are joined before the drain, so that anything they have posted to the main
        // thread still runs while the service and the manager exist.
        assets.JoinWorkers();
        engine::MainThread::Drain();
    }

    // Declared before the manager, and so destroyed after it, because the manager's callback hands
    // out a pointer to this object.
    ScriptedAssetsService assets;
    AssetsDownloadManager prefetcher{[this] { return &assets; }};
};

TEST_F(AssetsDownloadManagerTest, AtMostTheMaximumRunsAndAFinishedDownloadMakesRoomForTheNext) {
    assets.mode = AnswerMode::Held;
    // The flag tells which local path the result fills: true for the content file, false for the
    // host page. No maximum is set here, so the default of three applies: a, b and c start and d
    // waits.
    for (const char* name : {"a", "b", "c", "d"}) prefetcher.QueueAssetDownload(std::string("https://ads/") + name, true, Element(name), 2);
    EXPECT_EQ(assets.Started(), (std::vector<std::string>{"https://ads/a", "https://ads/b", "https://ads/c"}));
    EXPECT_TRUE(prefetcher.IsQueued("https://ads/d"));
    // A running download does not count as queued.
    EXPECT_FALSE(prefetcher.IsQueued("https://ads/a"));

    assets.failing = {"https://ads/b"};
    assets.Release("https://ads/b");  // answered as a failure: the slot is freed all the same
    EXPECT_EQ(assets.Started().size(), 4u);
    // Four started and one finished, which leaves three running: d took the slot that b gave back.
    EXPECT_EQ(prefetcher.ActiveDownloads(), 3);
}

TEST_F(AssetsDownloadManagerTest, ASharedFileIsFetchedOnceAndEveryAskMovesItForward) {
    assets.mode = AnswerMode::Held;
    // With a single slot, "running" blocks the two requests after it, so their order is decided by
    // priority when it is released.
    prefetcher.SetMaximumActiveDownloads(1);
    auto first = Element("first");
    auto second = Element("second");
    auto other = Element("other");
    prefetcher.QueueAssetDownload("https://ads/running", true, Element("busy"), 2);
    prefetcher.QueueAssetDownload("https://ads/other", false, other, 2);
    prefetcher.QueueAssetDownload("https://ads/host.html", false, first, 2);
    // The second ask halves the waiting request's priority (2 becomes 1): it now goes first.
    prefetcher.QueueAssetDownload("https://ads/host.html", false, second, 2);
    assets.Release("https://ads/running");
    // The lower number goes first: host.html, now at 1, overtakes "other", which was queued
    // earlier but is still at 2.
    EXPECT_EQ(assets.Started().back(), "https://ads/host.html");
    assets.Release("https://ads/host.html");
    EXPECT_EQ(first->localHostAssetUrl(), "/local/host.html");
    EXPECT_EQ(second->localHostAssetUrl(), "/local/host.html");

    // A later asker of a finished file gets its path before the call returns, without a download.
    auto late = Element("late");
    const std::size_t startedBefore = assets.Started().size();
    // The release of host.html let "other" start, and it is still held in the only slot. The late
    // ask is answered all the same, so a finished file needs no free slot.
    prefetcher.QueueAssetDownload("https://ads/host.html", false, late, 2);
    EXPECT_EQ(late->localHostAssetUrl(), "/local/host.html");
    EXPECT_EQ(assets.Started().size(), startedBefore);
}

TEST_F(AssetsDownloadManagerTest, AFailedFileIsNeverFetchedAgainAndItsAskersAreToldAtOnce) {
    // The mode is left at its default, which answers inside the call, so the failure can be
    // checked without draining the main thread.
    assets.failing = {"https://ads/broken"};
    auto first = Element("first");
    prefetcher.QueueAssetDownload("https://ads/broken", true, first, 2);
    EXPECT_TRUE(first->DownloadFailed());
    auto second = Element("second");
    prefetcher.QueueAssetDownload("https://ads/broken", true, second, 2);
    EXPECT_TRUE(second->DownloadFailed());
    // The second ask was answered from the remembered failure of that address; a retry would have
    // made this 2.
    EXPECT_EQ(assets.Started().size(), 1u);
    EXPECT_EQ(prefetcher.ActiveDownloads(), 0);
}

TEST_F(AssetsDownloadManagerTest, StoppingDropsTheWaitingRequestsWhileTheRunningOnesFinish) {
    assets.mode = AnswerMode::Held;
    std::vector<std::shared_ptr<AdData>> elements;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        elements.push_back(Element(name));
        prefetcher.QueueAssetDownload(std::string("https://ads/") + name, true, elements.back(), 2);
    }
    // Three of the five are running at this point, so d and e are the ones dropped. Releasing a, b
    // and c then frees every slot, yet the number started stays at three.
    prefetcher.StopAllDownloads();
    for (const char* name : {"a", "b", "c"}) assets.Release(std::string("https://ads/") + name);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(elements[static_cast<std::size_t>(i)]->localContentAssetUrl().empty());
    }
    EXPECT_EQ(assets.Started().size(), 3u);
    EXPECT_EQ(prefetcher.WaitingCount(), 0u);
}

// Without an asset service nothing can be fetched; the slots are given back, so the prefetcher
// keeps working once a service is there, and the creatives that waited are ended.
TEST(AssetsDownloadManagerNoServiceTest, ReleasesItsSlotsAndEndsTheWaitingCreatives) {
    engine::MainThread::SetMainThread();
    ScriptedAssetsService assets;
    bool serviceThere = false;
    // The service has to be looked up again for later requests: if an early null were kept,
    // setting serviceThere to true would change nothing.
    AssetsDownloadManager prefetcher([&]() -> Assets::IAssetsService* { return serviceThere ? &assets : nullptr; });
    std::vector<std::shared_ptr<AdData>> elements;
    // Four requests are one more than the default three slots. If a slot were lost with each
    // missing service, the fourth would wait for ever and its creative would not be marked as
    // failed.
    for (const char* name : {"a", "b", "c", "d"}) {
        elements.push_back(Element(name));
        prefetcher.QueueAssetDownload(std::string("https://ads/") + name, true, elements.back(), 2);
    }
    EXPECT_EQ(prefetcher.ActiveDownloads(), 0);
    for (const auto& element : elements) {
        EXPECT_TRUE(element->DownloadFailed());
    }
    serviceThere = true;
    auto later = Element("later");
    prefetcher.QueueAssetDownload("https://ads/later", true, later, 2);
    EXPECT_EQ(later->localContentAssetUrl(), "/local/later");
    engine::MainThread::Drain();
}

// Each file is bounded by what its creative's unit needs: host pages and images a few MiB, videos
// some tens. A file that several ask for before it starts takes the largest of their bounds.
TEST_F(AssetsDownloadManagerTest, EachFileIsBoundedByItsUnitsNeeds) {
    struct Case {
        AdUnit unit;
        std::int64_t host;
        std::int64_t content;
    };
    // The bounds are in bytes: 2LL << 20 is 2,097,152 (2 MiB) and 48LL << 20 is 50,331,648 (48
    // MiB). The host page has the same bound for every unit here; the content bound is what
    // differs.
    const Case cases[] = {{AdUnit::Banner, 2LL << 20, 4LL << 20},
                          {AdUnit::InteractiveIcon, 2LL << 20, 4LL << 20},
                          {AdUnit::Interstitial, 2LL << 20, 48LL << 20},
                          {AdUnit::Rewarded, 2LL << 20, 48LL << 20},
                          {AdUnit::EmbeddedSquare, 2LL << 20, 48LL << 20}};
    for (const Case& c : cases) {
        // The unit's number keeps the addresses of the cases apart. With shared addresses, a file
        // finished in an earlier case would be answered without a new request, and its old bound
        // would be read again.
        const std::string name = std::to_string(static_cast<int>(c.unit));
        auto queue = std::make_shared<AdQueue>("default", nullptr, &prefetcher, CreativeSizeLimits::ForUnit(c.unit));
        WaterfallEntry entry;
        entry.internalId = "app." + name;
        entry.hostAssetUrl = "https://ads/page_" + name + ".html";
        entry.contentAssetsUrl = {{"video", "https://ads/file_" + name}};
        queue->Append(AdData::FromWaterfallEntry(entry));
        queue->StartDownloadingAssets(1);
        const auto bounds = assets.Bounds();
        EXPECT_EQ(bounds.at(entry.hostAssetUrl), c.host) << name;
        EXPECT_EQ(bounds.at(entry.contentAssetsUrl["video"]), c.content) << name;
    }

    // The cases above have finished their downloads, so switching to Held with one slot affects
    // just the three requests below. The first fills the slot, which keeps the shared file waiting
    // while both of its bounds are collected.
    assets.mode = AnswerMode::Held;
    prefetcher.SetMaximumActiveDownloads(1);
    prefetcher.QueueAssetDownload("https://ads/busy", true, Element("busy"), 2, 1);
    prefetcher.QueueAssetDownload("https://ads/shared", true, Element("image"), 2, CreativeSizeLimits::ImageBytes);
    prefetcher.QueueAssetDownload("https://ads/shared", true, Element("video"), 2, CreativeSizeLimits::VideoBytes);
    assets.Release("https://ads/busy");
    // Checked with ASSERT because at() below throws if the file was never requested.
    ASSERT_TRUE(engine::testing::DrainUntil([&] { return assets.Bounds().count("https://ads/shared") == 1; }));
    EXPECT_EQ(assets.Bounds().at("https://ads/shared"), CreativeSizeLimits::VideoBytes);
}

// The queue holds its lock while it asks the prefetcher; the asset service may answer inside
// that call (its cache), later on the main thread, or from a worker thread. Every way ends
// with every creative ready and nothing held.
class PrefetchAnswerTest : public ::testing::TestWithParam<AnswerMode> {};

TEST_P(PrefetchAnswerTest, EveryCreativeBecomesReadyWithoutADeadlock) {
    engine::MainThread::SetMainThread();
    ScriptedAssetsService assets;
    assets.mode = GetParam();
    AssetsDownloadManager prefetcher([&assets] { return &assets; });
    auto queue = std::make_shared<AdQueue>("default", nullptr, &prefetcher);
    for (int i = 0; i < 5; ++i) {
        WaterfallEntry entry;
        entry.internalId = "app." + std::to_string(i);
        entry.displayName = std::to_string(i);
        entry.hostAssetUrl = "https://ads/host.html";  // shared by all
        entry.contentAssetsUrl = {{"video", "https://ads/" + std::to_string(i) + ".png"}};
        queue->Append(AdData::FromWaterfallEntry(entry));
    }
    // When the answers come late, this call may get no further than the first creative, whose
    // files are still under way. The others then depend on the Advance calls below.
    queue->StartDownloadingAssets(5);
    // This condition has a side effect: each poll that finds an unready creative advances the
    // queue and so drives the prefetching on. It returns straight after Advance and does not go on
    // with the loop.
    auto allReady = [&] {
        for (const auto& element : queue->queue()) {
            if (!element->ContentAssetReady() || !element->HostAssetReady()) {
                queue->Advance();  // an impression fetches the next creative
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(engine::testing::DrainUntil(allReady, std::chrono::seconds(10)));
    // The creatives can be ready while a worker is still finishing, so the workers are joined and
    // their posted work is run before the slots are counted.
    assets.JoinWorkers();
    engine::MainThread::Drain();
    EXPECT_EQ(prefetcher.ActiveDownloads(), 0);
    // The shared host page was fetched once.
    const auto started = assets.Started();
    EXPECT_EQ(std::count(started.begin(), started.end(), "https://ads/host.html"), 1);
}

// Held is left out because nothing in this test calls Release, so the wait would run into its ten
// second limit.
INSTANTIATE_TEST_SUITE_P(Answers, PrefetchAnswerTest,
                         ::testing::Values(AnswerMode::AtOnce, AnswerMode::LaterOnMain, AnswerMode::FromWorker),
                         [](const auto& info) {
                             switch (info.param) {
                                 case AnswerMode::AtOnce: return std::string("FromTheCacheAtOnce");
                                 case AnswerMode::LaterOnMain: return std::string("LaterOnTheMainThread");
                                 case AnswerMode::FromWorker: return std::string("FromAWorkerThread");
                                 default: return std::string("Held");
                             }
                         });

}  // namespace
}  // namespace Mirelo::CrossPromo
