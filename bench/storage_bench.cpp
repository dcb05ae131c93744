// The save path: values written through the save store (Database) and straight into the
// preference store, and the cost of putting changes on disk: one end-of-frame write of 1,000
// changed keys, and a Save (write plus checkpoint) after 10,000 changed keys, on a temporary
// SQLite file.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/persistence/Database.h"

namespace {

using Tavik::Core::Database;

std::vector<std::string> MakeKeys(const std::string& prefix, int count) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) keys.push_back(prefix + std::to_string(i));
    return keys;
}

// A store on a fresh temporary file for the life of one benchmark.
class TempStore {
public:
    TempStore() {
        path_ = std::filesystem::temp_directory_path() /
                ("storage_bench_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".db");
        Remove();
        auto opened = engine::PreferenceStore::Open(path_);
        if (opened.ok()) store_ = std::move(opened).value();
    }
    ~TempStore() {
        store_.reset();
        Remove();
    }
    engine::PreferenceStore* get() const { return store_.get(); }

private:
    void Remove() {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_.string() + suffix, ignored);
    }
    std::filesystem::path path_;
    std::unique_ptr<engine::PreferenceStore> store_;
};

void BM_DatabaseWriteInt(benchmark::State& state) {
    engine::Engine engine(engine::ClockMode::Manual);
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    const std::vector<std::string> keys = MakeKeys("k", 1024);
    std::int32_t value = 0;
    for (auto _ : state) {
        Database::Write<std::int32_t>("bench", keys[static_cast<std::size_t>(value) & 1023], value);
        ++value;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatabaseWriteInt);

void BM_DatabaseWriteDouble(benchmark::State& state) {
    engine::Engine engine(engine::ClockMode::Manual);
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    const std::vector<std::string> keys = MakeKeys("k", 1024);
    std::size_t i = 0;
    for (auto _ : state) {
        Database::Write<double>("bench", keys[i & 1023], 1234.5678 + static_cast<double>(i));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatabaseWriteDouble);

void BM_DatabaseReadDouble(benchmark::State& state) {
    engine::Engine engine(engine::ClockMode::Manual);
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    const std::vector<std::string> keys = MakeKeys("k", 1024);
    for (std::size_t i = 0; i < keys.size(); ++i) Database::Write<double>("bench", keys[i], 0.25 * static_cast<double>(i));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Database::Read<double>("bench", keys[i & 1023]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatabaseReadDouble);

void BM_PreferenceStoreSetString(benchmark::State& state) {
    auto store = engine::PreferenceStore::OpenInMemory();
    const std::vector<std::string> keys = MakeKeys("bench.k", 1024);
    std::size_t i = 0;
    for (auto _ : state) {
        store->SetString(keys[i & 1023], "1234");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreferenceStoreSetString);

// One end-of-frame write of 1,000 changed keys; only the write is timed.
void BM_FlushFrame1000ChangedKeys(benchmark::State& state) {
    TempStore temp;
    engine::PreferenceStore* store = temp.get();
    if (!store) {
        state.SkipWithError("no temporary store file");
        return;
    }
    const std::vector<std::string> keys = MakeKeys("entity.k", 1000);
    std::int32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (const std::string& key : keys) store->SetString(key, "{\"levelxp\":{\"level\":" + std::to_string(round) + "}}");
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->FlushFrame());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_FlushFrame1000ChangedKeys)->Unit(benchmark::kMillisecond);

// A Save (write plus checkpoint) after 10,000 changed keys; only the Save is timed.
void BM_SaveAfter10000ChangedKeys(benchmark::State& state) {
    TempStore temp;
    engine::PreferenceStore* store = temp.get();
    if (!store) {
        state.SkipWithError("no temporary store file");
        return;
    }
    const std::vector<std::string> keys = MakeKeys("entity.k", 10000);
    std::int32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        const std::string text = std::to_string(round);
        for (const std::string& key : keys) store->SetString(key, text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->Save());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_SaveAfter10000ChangedKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
