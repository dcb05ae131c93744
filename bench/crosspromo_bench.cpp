// Cross-promotion: the placement queue's readiness scan over 1,000 creatives (the steady state
// in which every creative but the last was met unready, so each request walks the late-ready
// list and the round robin), with the installed-app test through the Java bridge and without
// it; and one impression delivered end to end to the local ad server (the tracking request on
// the HTTP workers, its completion back on the main thread).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bench/AllocationCounter.h"
#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "platform/Platform.h"
#include "publisher/crosspromo/AdQueue.h"
#include "publisher/crosspromo/DefaultImpressionTarget.h"
#include "publisher/crosspromo/LocalAdFilter.h"
#include "tests/support/AdServer.h"

namespace {

using namespace Mirelo::CrossPromo;

std::shared_ptr<AdQueue> MakeQueue(IAdFilter* filter, int count) {
    auto queue = std::make_shared<AdQueue>("default", filter, nullptr);
    for (int i = 0; i < count; ++i) {
        WaterfallEntry entry;
        entry.internalId = "com.vandrel.app" + std::to_string(i);
        entry.displayName = "App " + std::to_string(i);
        entry.hostAssetUrl = "https://ads.example/host.html";
        entry.contentAssetsUrl = {{"video", "https://ads.example/" + std::to_string(i) + ".png"}};
        queue->Append(AdData::FromWaterfallEntry(entry));
    }
    auto last = queue->queue().back();
    last->SetLocalHostAssetUrl("/data/host.html");
    last->SetLocalContentAssetUrl("/data/last.png");
    // The first request meets every creative and records the unready ones.
    queue->GetNextReadyQueueElement(true, true);
    return queue;
}

void ReadinessScan(benchmark::State& state, bool withFilter) {
    platform::ScopedPlatform stand;
    LocalAdFilter filter;
    auto queue = MakeQueue(withFilter ? &filter : nullptr, 1000);
    const std::uint64_t allocationsBefore = bench::HeapAllocations();
    std::uint64_t found = 0;
    for (auto _ : state) {
        auto element = queue->GetNextReadyQueueElement(true, true);
        found += element != nullptr;
        benchmark::DoNotOptimize(element);
    }
    state.counters["allocs/scan"] = benchmark::Counter(static_cast<double>(bench::HeapAllocations() - allocationsBefore),
                                                       benchmark::Counter::kAvgIterations);
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

void BM_QueueReadinessScan1000(benchmark::State& state) { ReadinessScan(state, false); }
void BM_QueueReadinessScan1000InstalledAppTest(benchmark::State& state) { ReadinessScan(state, true); }

void BM_ImpressionDeliveredEndToEnd(benchmark::State& state) {
    engine::MainThread::SetMainThread();
    engine::testing::AdServer server;
    DefaultImpressionTarget target;
    DisplayedAdInfo info;
    info.placementIdentifier = "default";
    info.impressionTrackingUrls = std::vector<std::string>{server.url("/imp/1")};
    info.clickTrackingUrls = std::vector<std::string>{server.url("/click/1")};
    std::uint64_t delivered = 0;
    // The impression's log lines are kept out of the measurement's output.
    engine::LogCapture quiet;
    for (auto _ : state) {
        quiet.Clear();
        engine::Task<bool> task = target.ExecuteImpression(AdUnit::Banner, info);
        while (!task.IsCompleted()) {
            engine::MainThread::Drain();
            std::this_thread::yield();
        }
        delivered += task.Result() ? 1 : 0;
    }
    state.counters["delivered"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_QueueReadinessScan1000);
BENCHMARK(BM_QueueReadinessScan1000InstalledAppTest);
BENCHMARK(BM_ImpressionDeliveredEndToEnd)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
