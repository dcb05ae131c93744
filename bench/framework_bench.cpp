// Framework benchmarks: adding to an inventory (which saves its entity), and one frame of a
// transfer animation with 100 items in flight, with the heap allocations of each steady-state
// frame counted through a replaced global operator new.

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/animation/GameSettings.h"
#include "framework/animation/TransferAnimation.h"
#include "framework/data/CurrencyDatabase.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/persistence/Entity.h"

namespace {

struct Wallet : Tavik::Core::Entity {
    EntityCurrencyInventory* currencies = nullptr;
    Wallet() { type = "bench"; }
    void OnCreate() override {
        currencies = InitializeModule<EntityCurrencyInventory>();
        Entity::OnCreate();
    }
};

// ---- Adding to an inventory and saving its entity ----------------------------------------

void BM_InventoryAddAndSave(benchmark::State& state) {
    engine::Engine engine{engine::ClockMode::Manual};
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    auto* database = engine::SceneObject::Create("CurrencyDatabase")->AddComponent<Tavik::Components::CurrencyDatabase>();
    std::vector<std::unique_ptr<Currency>> currencies;
    for (const char* id : {"money", "gems", "energy"}) {
        currencies.push_back(std::make_unique<Currency>());
        currencies.back()->type = id;
        database->list.emplace_back(currencies.back().get());
    }
    Wallet* wallet = engine::SceneObject::Create("Wallet")->AddComponent<Wallet>();
    const CurrencyReference money("money");
    for (auto _ : state) benchmark::DoNotOptimize(wallet->currencies->AddAmount(money, 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InventoryAddAndSave);

// ---- One frame of 100 flying items --------------------------------------------------------

void BM_TransferAnimationFrame(benchmark::State& state) {
    engine::Engine engine{engine::ClockMode::Manual};
    engine::Resources::Add("GameSettings", std::make_unique<GameSettings>());
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->SetTriangles({0, 1, 2});
    auto material = std::make_shared<engine::Material>();
    engine::Transform* from = engine::SceneObject::Create("From")->transform();
    engine::Transform* to = engine::SceneObject::Create("To")->transform();
    to->SetPosition({10, 0, 0});
    engine.Step(0.01f);
    TransferAnimation::instance();

    constexpr float kFrame = 1.0f / 1000.0f;
    // Ten animations of ten items: all launched within 0.34 s, none landed before 1.5 s, so
    // the frames between are steady: 100 items fly and nothing starts or ends.
    auto startFlights = [&] {
        for (int i = 0; i < 10; ++i)
            TransferAnimation::CreateAnimation(mesh, {material}, {}, 10, from, to, false);
        engine.RunFor(0.4f, kFrame);
    };
    startFlights();
    float flown = 0.4f;
    std::uint64_t allocations = 0;
    long long frames = 0;
    for (auto _ : state) {
        if (flown > 1.4f) {
            state.PauseTiming();
            engine.RunFor(0.5f, kFrame);  // let the items land and be dropped
            startFlights();
            flown = 0.4f;
            state.ResumeTiming();
        }
        const std::uint64_t before = bench::HeapAllocations();
        engine.Step(kFrame);
        allocations += bench::HeapAllocations() - before;
        ++frames;
        flown += kFrame;
    }
    state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    state.counters["itemsInFlight"] = 100;
    engine::Resources::UnloadAll();
}
BENCHMARK(BM_TransferAnimationFrame);

}  // namespace

BENCHMARK_MAIN();
