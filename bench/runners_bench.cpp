// What a frame of the tween and timer runners costs, per running item, and whether a warm
// frame allocates.
//
// Sections:
//   1. Scenes: 256 running tweens and 4,096 running timers, still or churning
//   2. Benchmarks
//
// Heap allocations are counted by the program's own operator new (bench/AllocationCounter.h).
//
// Counters: "time_per_item" is the frame's time divided by the items it advanced (shown in
// seconds with an SI prefix: "5n" is 5 ns); "allocs_per_frame" is heap allocations per frame
// once warm, and must read 0: records come from the pools and the lists keep their capacity.

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/loop/Engine.h"
#include "framework/runtime/SimpleAnimation.h"
#include "framework/runtime/SimpleTimer.h"

// ---- 1. Scenes --------------------------------------------------------------------------

namespace {

using Tavik::Core::SimpleAnimation;
using Tavik::Core::SimpleTimer;

constexpr int kTweens = SimpleAnimation::MAX_ANIMATIONS;  // 256
constexpr int kTimers = SimpleTimer::MAX_TIMERS;          // 4096
constexpr float kFrame = 1.0f / 60.0f;

// Every tween and timer runs for the whole benchmark: the frame only advances them.
struct StillScene {
    float sink = 0.0f;

    void Start() {
        for (int i = 0; i < kTweens; ++i)
            SimpleAnimation::AnimateLinear(1e9f, [this](float v) { sink += v; });
        for (int i = 0; i < kTimers; ++i) SimpleTimer::Create(1e9f, [this] { sink += 1.0f; });
    }
};

// Items end and start every frame: each finished tween starts another like it, each fired
// timer makes another, so the counts stay at 256 and 4,096 while records go round the pools.
// The callbacks capture one pointer, which fits a callback's own storage.
struct ChurnScene {
    float sink = 0.0f;

    void StartTween(int frames) {
        SimpleAnimation::AnimateLinear(
            kFrame * static_cast<float>(frames), [this](float v) { sink += v; }, [this] { StartTween(16); });
    }
    void StartTimer(int frames) { SimpleTimer::Create(kFrame * static_cast<float>(frames), [this] { StartTimer(64); }); }

    void Start() {
        // Staggered, so a steady share of the items ends in every frame.
        for (int i = 0; i < kTweens; ++i) StartTween(1 + i % 16);
        for (int i = 0; i < kTimers; ++i) StartTimer(1 + i % 64);
    }
};

template <class Scene>
void RunFrames(benchmark::State& state) {
    engine::Engine engine(engine::ClockMode::Manual);
    Scene scene;
    scene.Start();
    // Warm: the runners take everything over, the pools reach their working size.
    engine.RunFrames(200, kFrame);

    const std::uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        engine.Step(kFrame);
        benchmark::DoNotOptimize(scene.sink);
    }
    const std::uint64_t allocations = bench::HeapAllocations() - before;

    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / frames);
    state.counters["time_per_item"] = benchmark::Counter(
        kTweens + kTimers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Taken-over items only: in the churning scene the ones started during the last frame
    // still wait for the next step and make up the rest of the 256 and 4,096.
    state.counters["running_tweens"] = SimpleAnimation::instance()->numAnimations();
    state.counters["running_timers"] = SimpleTimer::instance()->numTimers();
}

// ---- 2. Benchmarks ----------------------------------------------------------------------

void BM_RunnersFrame_Still(benchmark::State& state) { RunFrames<StillScene>(state); }
void BM_RunnersFrame_Churn(benchmark::State& state) { RunFrames<ChurnScene>(state); }

BENCHMARK(BM_RunnersFrame_Still);
BENCHMARK(BM_RunnersFrame_Churn);

}  // namespace

BENCHMARK_MAIN();
