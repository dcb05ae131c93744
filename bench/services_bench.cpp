// The game's ad policy over the whole ad road (SDK facade, mediated-only mechanisms, mediation
// adapter, the mediation SDK's stand-in) on the packaged configuration:
//   - one steady frame in which a screen asks whether a rewarded video and an interstitial
//     may show, as the purchase buttons and level screens do every frame, with the heap
//     allocations per frame;
//   - one impression report end to end: raised on the SDK's worker thread, handed to the main
//     thread, counted by revenue tracking, sent as "ad_impression" and to attribution.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/AllocationCounter.h"
#include "engine/core/MainThread.h"
#include "engine/loop/Engine.h"
#include "engine/resources/Application.h"
#include "engine/storage/PreferenceStore.h"
#include "platform/Platform.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/sdk/AppsFlyerProvider.h"
#include "publisher/sdk/LBSDK.h"
#include "services/AdManager.h"
#include "services/GameServices.h"
#include "services/SDKManager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class CountingAttribution : public Vandrel::Lumbra::IAttributionBackend {
public:
    std::string UniqueDeviceId() const override { return "bench-device"; }
    void SetCustomUserId(const std::string&) override {}
    void SendEvent(const std::string&, const std::map<std::string, std::string>&) override {}
    void SetAdditionalData(const std::map<std::string, std::string>&) override {}
    bool IsAttributionProviderStarted() const override { return true; }
    Vandrel::Lumbra::ConversionDataStatus conversionDataStatus() const override { return Vandrel::Lumbra::ConversionDataStatus::None; }
    const Vandrel::Lumbra::ConversionDataMap& conversionData() const override { return data; }
    Vandrel::Lumbra::ConversionDataMap data;
    void LogAdRevenue(const std::string&, int, double revenue, const std::string&,
                      const std::map<std::string, std::string>&) override {
        total += revenue;
        ++count;
    }
    double total = 0.0;
    long count = 0;
};

// Everything a run of the game has: engine, store, stand-ins, the publisher's core and the
// game's service facade, with ads loaded and consent answered.
struct Stack {
    Stack() : data(std::filesystem::temp_directory_path() / "hole_services_bench") {
        std::filesystem::remove_all(data);
        engine::Application::SetDataFolder(data);
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        engine::MainThread::SetMainThread();
        Mirelo::ThreadUtility::SetMainThreadId();
        platform = std::make_unique<platform::ScopedPlatform>(engine::JsonNode::parse(R"({
            "analytics": {"writeFile": false, "callbackThread": "main"},
            "consent": {"services": {"42vRvlulK96R-F": "granted", "4aewwI226": "granted"}, "replyDelaySeconds": 0.0},
            "mediation": {"initDelaySeconds": 0.2, "watchSeconds": 2.0,
                          "interstitial": {"fillRate": 1.0, "latencySeconds": 0.2},
                          "rewarded": {"fillRate": 1.0, "latencySeconds": 0.2}}})"));
        Vandrel::Lumbra::AppsFlyerProvider::Backend() = &attribution;
        Mirelo::Core::Initialize();
        Tavik::Core::GameServices::ResetForNewRun();
        Tavik::Core::GameServices::Start();
        Run(5.0f);
        Tavik::Core::SDKManager::SetTimeInGame(1000);
    }
    ~Stack() {
        Tavik::Core::GameServices::ResetForNewRun();
        if (Mirelo::Core::IsInitialized()) Mirelo::Core::Deinitialize();
        Vandrel::Lumbra::AppsFlyerProvider::Backend() = nullptr;
    }
    void Run(float seconds) {
        for (float done = 0.0f; done < seconds; done += kFrame) Frame();
    }
    void Frame() {
        (*platform)->dispatcher().Advance(kFrame);
        engine.Step(kFrame);
    }

    std::filesystem::path data;
    engine::Engine engine{engine::ClockMode::Manual};
    std::unique_ptr<platform::ScopedPlatform> platform;
    CountingAttribution attribution;
};

Stack* stack = nullptr;

void BM_AdPolicyFrame(benchmark::State& state) {
    Tavik::Ads::AdVariantReference rewarded("RV_BoostOffer");
    Tavik::Ads::AdVariantReference interstitial("level_end");
    // Warm: the key buffers and the no-fill map grow once.
    for (int i = 0; i < 120; ++i) {
        benchmark::DoNotOptimize(Tavik::Ads::AdManager::IsRewardedAvailable(rewarded, ""));
        benchmark::DoNotOptimize(Tavik::Ads::AdManager::IsInterstitialAvailable(interstitial));
        stack->Frame();
    }
    const std::uint64_t before = bench::HeapAllocations();
    std::int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tavik::Ads::AdManager::IsRewardedAvailable(rewarded, ""));
        benchmark::DoNotOptimize(Tavik::Ads::AdManager::IsInterstitialAvailable(interstitial));
        stack->Frame();
        ++frames;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::HeapAllocations() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_AdPolicyFrame)->Unit(benchmark::kMicrosecond);

// The policy's own checks alone, without the engine's frame around them.
void BM_AdPolicyChecks(benchmark::State& state) {
    Tavik::Ads::AdVariantReference rewarded("RV_BoostOffer");
    Tavik::Ads::AdVariantReference interstitial("level_end");
    benchmark::DoNotOptimize(Tavik::Ads::AdManager::IsRewardedAvailable(rewarded, ""));
    const std::uint64_t before = bench::HeapAllocations();
    std::int64_t calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tavik::Ads::AdManager::IsRewardedAvailable(rewarded, ""));
        benchmark::DoNotOptimize(Tavik::Ads::AdManager::IsInterstitialAvailable(interstitial));
        ++calls;
    }
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(bench::HeapAllocations() - before) / static_cast<double>(calls));
}
BENCHMARK(BM_AdPolicyChecks)->Unit(benchmark::kNanosecond);

void BM_ImpressionReportEndToEnd(benchmark::State& state) {
    auto& sdk = (*stack->platform)->mediation();
    const platform::MediationImpressionData data{0.004, "local_network", "interstitial", "level_end", "local_network_1"};
    const long countBefore = stack->attribution.count;
    const std::uint64_t before = bench::HeapAllocations();
    std::int64_t reports = 0;
    for (auto _ : state) {
        sdk.EmitImpression(data, platform::CallbackThread::Worker);
        // Waits for the worker's report, then the frame hands it over and handles it.
        (*stack->platform)->dispatcher().Advance(0.0);
        stack->engine.Step(kFrame);
        ++reports;
    }
    if (stack->attribution.count - countBefore != reports) state.SkipWithError("a report was lost");
    state.counters["allocs/report"] =
        benchmark::Counter(static_cast<double>(bench::HeapAllocations() - before) / static_cast<double>(reports));
}
BENCHMARK(BM_ImpressionReportEndToEnd)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        Stack s;
        stack = &s;
        if (!Vandrel::Lumbra::LBSDK::initializationComplete) {
            std::fprintf(stderr, "services_bench: ads did not start\n");
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
        stack = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
