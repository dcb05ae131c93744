// What one frame of the engine costs the game, whether a warm frame allocates, and what
// destroying many objects costs.
//
// Sections:
//   1. Scenes: components with OnFrame, delayed calls, routines waiting for the next frame
//   2. Benchmarks
//   3. Destroying many objects (per object, at two sizes: the cost must grow linearly)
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
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Event.h"
#include "engine/loop/Engine.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Objects.h"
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

// A component with state but no per-frame callback (most of a level's components).
struct Quiet : engine::Component {
    std::uint64_t value = 0;
};

// `withOnFrame` tickers spread evenly among `without` quiet components, each on its own object.
std::vector<Ticker*> AddMixed(int withOnFrame, int without) {
    std::vector<Ticker*> tickers;
    const int total = withOnFrame + without;
    for (int i = 0; i < total; ++i) {
        engine::SceneObject* o = engine::SceneObject::Create("mixed");
        if (static_cast<long long>(i) * withOnFrame / total != static_cast<long long>(i + 1) * withOnFrame / total) {
            tickers.push_back(o->AddComponent<Ticker>());
        } else {
            o->AddComponent<Quiet>();
        }
    }
    return tickers;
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
BENCHMARK(BM_FrameWithOnFrameComponents)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// 10,000 components with OnFrame among 40,000 without: a frame costs per OnFrame component.
void BM_FrameWithOnFrameAmongQuietComponents(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    AddMixed(10000, 40000);
    RunFrames(state, engine, 10000);
}
BENCHMARK(BM_FrameWithOnFrameAmongQuietComponents)->Unit(benchmark::kMicrosecond);

// The reference for the two above: a plain loop of virtual OnFrame calls over the same
// tickers, with nothing else of a frame.
void BM_ReferenceVirtualCallLoop(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    std::vector<Ticker*> tickers = AddMixed(10000, 40000);
    std::vector<engine::Component*> calls(tickers.begin(), tickers.end());
    for (auto _ : state) {
        for (engine::Component* c : calls) c->OnFrame();
        benchmark::ClobberMemory();
    }
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(calls.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferenceVirtualCallLoop)->Unit(benchmark::kMicrosecond);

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

// The host's once-a-second status line counts the scene objects: no allocation.
void BM_CountSceneObjects(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    AddMixed(1000, 9000);
    const std::uint64_t before = bench::HeapAllocations();
    std::size_t counted = 0;
    for (auto _ : state) counted += engine::CountObjectsOfType<engine::SceneObject>(true);
    benchmark::DoNotOptimize(counted);
    state.counters["allocs_per_count"] = benchmark::Counter(static_cast<double>(bench::HeapAllocations() - before),
                                                            benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CountSceneObjects)->Unit(benchmark::kMicrosecond);

// ---- 3. Destroying many objects ---------------------------------------------------------

// Root objects with one component each; only the destroying is timed.
void MakeRoots(int count, std::vector<engine::Ref<engine::SceneObject>>& roots) {
    roots.clear();
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* o = engine::SceneObject::Create("root");
        o->AddComponent<Quiet>();
        roots.emplace_back(o);
    }
}

void ReportPerObject(benchmark::State& state, int count) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(count),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// Destroy outside a frame: each takes effect at once.
void BM_DestroyRootsOutsideAFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine(ClockMode::Manual);
    std::vector<engine::Ref<engine::SceneObject>> roots;
    for (auto _ : state) {
        state.PauseTiming();
        MakeRoots(count, roots);
        state.ResumeTiming();
        for (const auto& root : roots) engine::Destroy(root);
    }
    ReportPerObject(state, count);
}
BENCHMARK(BM_DestroyRootsOutsideAFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Destroy requested during a frame: they take effect together at the end of the frame.
void BM_DestroyRootsInAFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine(ClockMode::Manual);
    std::vector<engine::Ref<engine::SceneObject>> roots;
    struct Clearer : engine::Component {
        std::vector<engine::Ref<engine::SceneObject>>* roots = nullptr;
        bool armed = false;
        void OnFrame() override {
            if (!armed) return;
            armed = false;
            for (const auto& root : *roots) engine::Destroy(root);
        }
    };
    engine::Ref<Clearer> clearer = engine::SceneObject::Create("clearer")->AddComponent<Clearer>();
    clearer->roots = &roots;
    engine.Step(kFrame);
    for (auto _ : state) {
        state.PauseTiming();
        MakeRoots(count, roots);
        engine.Step(kFrame);  // the new objects start
        clearer->armed = true;
        state.ResumeTiming();
        engine.Step(kFrame);
    }
    ReportPerObject(state, count);
}
BENCHMARK(BM_DestroyRootsInAFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The engine's teardown with the objects still there.
void BM_EngineTeardown(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<engine::Ref<engine::SceneObject>> roots;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(ClockMode::Manual);
        MakeRoots(count, roots);
        state.ResumeTiming();
        engine.reset();
    }
    ReportPerObject(state, count);
}
BENCHMARK(BM_EngineTeardown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
