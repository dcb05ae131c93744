#include "publisher/crosspromo/AdQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/MainThread.h"
#include "publisher/crosspromo/AssetsDownloadManager.h"
#include "tests/publisher/crosspromo/CrossPromoTestSupport.h"

namespace Mirelo::CrossPromo {
namespace {

using Testing::AnswerMode;
using Testing::ScriptedAssetsService;
using Testing::SetAdFilter;

// A queue of lettered creatives ("A", "B", ...), each with a host page and a content file.
struct QueueScript {
    explicit QueueScript(const std::string& letters, AssetsDownloadManager* prefetcher = nullptr)
        : queue(std::make_shared<AdQueue>("default", &filter, prefetcher)) {
        for (char letter : letters) {
            WaterfallEntry entry;
            entry.internalId = std::string("app.") + letter;
            entry.displayName = std::string(1, letter);
            entry.hostAssetUrl = std::string("https://ads/") + letter + ".html";
            entry.contentAssetsUrl = {{"video", std::string("https://ads/") + letter + ".png"}};
            queue->Append(AdData::FromWaterfallEntry(entry));
        }
    }
    std::shared_ptr<AdData> Element(char letter) { return queue->queue()[static_cast<std::size_t>(letter - 'A')]; }
    void Ready(char letter) {
        Element(letter)->SetLocalHostAssetUrl("/l/h");
        Element(letter)->SetLocalContentAssetUrl("/l/c");
    }
    // The letter given next (host and content required), "-" for none.
    std::string Next(bool requireHost = true) {
        auto element = queue->GetNextReadyQueueElement(requireHost, true);
        return element ? element->name : "-";
    }

    SetAdFilter filter;
    std::shared_ptr<AdQueue> queue;
};

// One step of a scenario: "get" (expects `result`), "adv" (an impression advances the queue),
// "ready X" (X's files arrive), "install X".
struct Step {
    std::string action;
    std::string result{};
    int index = -1;  // the expected currentAdIndex after the step, when not -1
};

struct Scenario {
    const char* name;
    std::string letters;
    std::string readyAtStart;
    std::vector<Step> steps;
};

class AdQueueScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(AdQueueScenarioTest, GivesTheExpectedCreativeAtEveryStep) {
    const Scenario& scenario = GetParam();
    QueueScript script(scenario.letters);
    for (char letter : scenario.readyAtStart) script.Ready(letter);
    int stepNumber = 0;
    for (const Step& step : scenario.steps) {
        ++stepNumber;
        SCOPED_TRACE("step " + std::to_string(stepNumber) + ": " + step.action);
        if (step.action == "get") {
            EXPECT_EQ(script.Next(), step.result);
        } else if (step.action == "adv") {
            script.queue->Advance();
        } else if (step.action.rfind("ready ", 0) == 0) {
            script.Ready(step.action[6]);
        } else if (step.action.rfind("install ", 0) == 0) {
            script.filter.installed.insert(std::string("app.") + step.action[8]);
        }
        if (step.index >= 0) {
            EXPECT_EQ(script.queue->currentAdIndex(), step.index);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queues, AdQueueScenarioTest,
    ::testing::Values(
        // Round robin: the same creative until an impression advances the queue.
        Scenario{"RoundRobin", "ABC", "ABC",
                 {{"get", "A", 0}, {"get", "A", 0}, {"adv"}, {"get", "B", 1}, {"adv"}, {"get", "C", 2},
                  {"adv"}, {"get", "A", 0}}},
        // First-ready scan: nothing is recorded until some creative was ever ready; after that
        // the round robin records what it meets unready.
        Scenario{"FirstReadyScan", "AB", "",
                 {{"get", "-", 0}, {"get", "-", 0}, {"ready B"}, {"get", "B", 1}}},
        // Late-ready pass: B, met unready, is served first once its files arrive, and the index
        // stays where the round robin left it.
        Scenario{"LateReady", "AB", "A",
                 {{"get", "A", 0}, {"adv"}, {"get", "A", 0}, {"ready B"}, {"get", "B", 0}, {"get", "A", 0}}},
        // The walk-through of [A, B, C] with B missing when met: C, wrap, late B, and B again
        // after its own impression.
        Scenario{"LateReadyServedTwice", "ABC", "AC",
                 {{"get", "A", 0}, {"adv"}, {"get", "C", 2}, {"adv", "", 3}, {"ready B"}, {"get", "B", 0},
                  {"adv", "", 1}, {"get", "B", 1}}},
        // Installed apps are skipped and never recorded as unready.
        Scenario{"InstalledFilteredOut", "ABC", "ABC",
                 {{"install A"}, {"get", "B", 1}, {"install B"}, {"install C"}, {"get", "-"}}},
        // An index left beyond the end by repeated advances wraps at the next request.
        Scenario{"IndexWraps", "AB", "AB", {{"adv"}, {"adv"}, {"adv"}, {"get", "A", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdQueueTest, InstalledAndUnreadyCreativesAreRecordedOnlyWhenTheRoundRobinMeetsThem) {
    QueueScript script("ABC");
    script.Ready('A');
    script.filter.installed.insert("app.C");
    script.queue->SetCurrentAdIndex(1);
    EXPECT_EQ(script.Next(), "A");
    // B (files missing) is recorded; C (installed) is not.
    EXPECT_EQ(script.queue->notReadyElements(), (std::vector<std::int32_t>{1}));
}

TEST(AdQueueTest, AHostPageIsRequiredOnlyWhenTheCallerAsksForIt) {
    QueueScript script("A");
    // A creative without a host page: its content is all it needs.
    auto bare = std::make_shared<AdQueue>("default", nullptr, nullptr);
    WaterfallEntry entry;
    entry.internalId = "app.X";
    entry.displayName = "X";
    entry.contentAssetsUrl = {{"video", "https://ads/x.mp4"}};
    bare->Append(AdData::FromWaterfallEntry(entry));
    bare->queue()[0]->SetLocalContentAssetUrl("/l/x.mp4");
    EXPECT_EQ(bare->GetNextReadyQueueElement(true, true), nullptr);
    ASSERT_NE(bare->GetNextReadyQueueElement(false, true), nullptr);
    EXPECT_EQ(bare->GetNextReadyQueueElement(false, true)->name, "X");
}

// The prefetch walk: the arrival of a list fetches the first creative's files only while they
// are under way; a cache that answers at once lets the second pass fetch the next creative.
TEST(AdQueueTest, StartDownloadingAssetsFetchesAheadAsFarAsTheFilesAreThere) {
    engine::MainThread::SetMainThread();
    for (AnswerMode mode : {AnswerMode::Held, AnswerMode::AtOnce}) {
        ScriptedAssetsService assets;
        assets.mode = mode;
        AssetsDownloadManager prefetcher([&assets] { return &assets; });
        prefetcher.SetMaximumActiveDownloads(10);
        QueueScript script("ABC", &prefetcher);
        script.queue->StartDownloadingAssets(2);
        if (mode == AnswerMode::Held) {
            EXPECT_EQ(assets.Started(), (std::vector<std::string>{"https://ads/A.png", "https://ads/A.html"}));
        } else {
            EXPECT_EQ(assets.Started(), (std::vector<std::string>{"https://ads/A.png", "https://ads/A.html",
                                                                  "https://ads/B.png", "https://ads/B.html"}));
            EXPECT_EQ(script.Next(), "A");
        }
    }
}

// A creative whose file cannot be had no longer stalls its placement: the walk passes over it
// and the next creative is fetched and shown.
TEST(AdQueueTest, AFailedDownloadEndsItsCreativeAndThePlacementMovesOn) {
    engine::MainThread::SetMainThread();
    ScriptedAssetsService assets;
    assets.failing = {"https://ads/A.png"};
    AssetsDownloadManager prefetcher([&assets] { return &assets; });
    QueueScript script("AB", &prefetcher);
    script.queue->StartDownloadingAssets(1);
    engine::MainThread::Drain();
    EXPECT_TRUE(script.Element('A')->DownloadFailed());
    EXPECT_EQ(script.Next(), "B");
    EXPECT_EQ(prefetcher.ActiveDownloads(), 0);
}

TEST(DisplayedAdInfoTest, ItsTextListsEveryFieldInOrder) {
    AdData data;
    data.internalIdentifier = "com.a";
    data.name = "A";
    data.creationId = "https://x/v.mp4";
    data.clickUrls = std::vector<std::string>{"c1", "c2"};
    data.impressionUrls = std::vector<std::string>{""};
    DisplayedAdInfo info = DisplayedAdInfo::FromAdData(data, "default");
    EXPECT_EQ(info.ToString(),
              "placementIdentifier: default, creationId: https://x/v.mp4, promotedAppId: com.a, promotedAppName: A, "
              "clickTrackingUrls [ c1, c2], impressionTrackingUrls [ ], promotedMediaType: , appStoreProductPageId: , "
              "alternativeClickUrl: , bundleId: , vendorBundleId: , appStoreId: , useDefaultPage: False, storeUrl: , "
              "webUrl: , utmSource: , alreadyClicked: False, alreadyImpressed: False, schemaUri: (null), "
              "isInstalled: False, ");
}

}  // namespace
}  // namespace Mirelo::CrossPromo

namespace Mirelo::CrossPromo {
namespace {

// Two placements whose creatives share a host page that is still waiting for a free slot: the
// page is fetched once and both creatives become ready with it.
TEST(AdQueueTest, ASharedHostPageStillWaitingReachesEveryCreativeThatNeedsIt) {
    engine::MainThread::SetMainThread();
    ScriptedAssetsService assets;
    assets.mode = AnswerMode::Held;
    AssetsDownloadManager prefetcher([&assets] { return &assets; });
    prefetcher.SetMaximumActiveDownloads(1);
    QueueScript first("A", &prefetcher);
    QueueScript second("B", &prefetcher);
    for (auto* script : {&first, &second}) {
        auto element = script->queue->queue()[0];
        element->remoteHostAssetUrl = "https://ads/shared.html";
        script->queue->StartDownloadingAssets(1);
    }
    for (const char* url : {"https://ads/A.png", "https://ads/shared.html", "https://ads/B.png"}) {
        assets.Release(url);
    }
    EXPECT_EQ(first.Next(), "A");
    EXPECT_EQ(second.Next(), "B");
    const auto started = assets.Started();
    EXPECT_EQ(std::count(started.begin(), started.end(), "https://ads/shared.html"), 1);
}

}  // namespace
}  // namespace Mirelo::CrossPromo
