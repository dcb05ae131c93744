// What one frame of the engine costs the game, and whether a warm frame allocates.
//
// Sections:
//   1. Scenes: components with OnFrame, delayed calls, routines waiting for the next frame
//   2. Benchmarks
//
// Heap allocations are counted by the program's own operator new (bench/AllocationCounter.h).
//
// Every benchmark reports "allocs_per_frame": heap allocations per frame once the scene is
// warm. It must read 0: the per-frame path keeps its lists' capacity and allocates nothing.

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/Event.h"
#include "engine/loop/Engine.h"
#include "engine/routines/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/runtime/CInvoker.h"

// ---- 1. Scenes --------------------------------------------------------------------------

namespace {

using engine::ClockMode;
using engine::Engine;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmFrames = 10;

struct Ticker : engine::Component {
    std::uint64_t ticks = 0;
    void OnFrame() override { benchmark::DoNotOptimize(++ticks); }
};

void AddTickers(int count) {
    for (int i = 0; i < count; ++i) engine::SceneObject::Create("ticker")->AddComponent<Ticker>();
}

// Calls due every frame that never run out during a benchmark.
void AddDelayedCalls(int count, std::uint64_t& fired) {
    for (int i = 0; i < count; ++i)
        Tavik::Core::CInvoker::InvokeDelayedRepeating([&fired] { benchmark::DoNotOptimize(++fired); }, 0.0f,
                                                      INT32_MAX);
}

engine::Routine EveryFrame(std::uint64_t* resumes) {
    for (;;) {
        benchmark::DoNotOptimize(++*resumes);
        co_await engine::NextFrame{};
    }
}

void AddRoutines(int count, std::uint64_t& resumes) {
    for (int i = 0; i < count; ++i) engine::RoutineRunner::Start(EveryFrame(&resumes), nullptr);
}

// The host's end-of-frame store write, with nothing changed: it must cost next to nothing.
struct StoreFlush {
    StoreFlush() {
        token = Engine::EndOfFrameHooks().Add([] { engine::PreferenceStore::Current().FlushFrame(); });
    }
    ~StoreFlush() { Engine::EndOfFrameHooks().Remove(token); }
    engine::Subscription token;
};

// Runs the timed frames and reports allocations per warm frame and the cost per item.
void RunFrames(benchmark::State& state, Engine& engine, int itemsPerFrame) {
    engine.RunFrames(kWarmFrames, kFrame);
    const std::uint64_t before = bench::HeapAllocations();
    for (auto _ : state) engine.Step(kFrame);
    const std::uint64_t made = bench::HeapAllocations() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    if (itemsPerFrame > 0) {
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * itemsPerFrame);
        // Seconds per item (shown with an SI prefix: "12n" is 12 ns).
        state.counters["per_item"] = benchmark::Counter(static_cast<double>(itemsPerFrame),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    }
}

// ---- 2. Benchmarks ----------------------------------------------------------------------

void BM_FrameWithOnFrameComponents(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine(ClockMode::Manual);
    AddTickers(count);
    RunFrames(state, engine, count);
}
BENCHMARK(BM_FrameWithOnFrameComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CInvokerStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine(ClockMode::Manual);
    std::uint64_t fired = 0;
    AddDelayedCalls(count, fired);
    RunFrames(state, engine, count);
}
BENCHMARK(BM_CInvokerStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RoutinesWaitingForNextFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine(ClockMode::Manual);
    std::uint64_t resumes = 0;
    AddRoutines(count, resumes);
    RunFrames(state, engine, count);
}
BENCHMARK(BM_RoutinesWaitingForNextFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Everything at once, as a warm game frame has it: the figure to watch is allocs_per_frame.
void BM_SteadyStateFrame(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    StoreFlush flush;
    std::uint64_t fired = 0, resumes = 0;
    AddTickers(10000);
    AddDelayedCalls(10000, fired);
    AddRoutines(1000, resumes);
    RunFrames(state, engine, 0);
}
BENCHMARK(BM_SteadyStateFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
