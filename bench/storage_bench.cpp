// The save path: values written through the save store (Database) and straight into the
// preference store, and the cost of putting changes on disk: one end-of-frame flush of 1,000
// changed keys, a Save (write plus checkpoint) after 10,000 changed keys, and the worst of
// 10,000 frames that each change 100 keys while the log is checkpointed, on temporary SQLite
// files. The worst frame has its reference beside it: the same frames written by a bare SQLite
// connection that checkpoints on the frame thread (SQLite's automatic checkpoint). Frames start
// every millisecond (a game's come every 16.7 ms); "deferred_frames" counts the store's frames
// that handed their changes to its writer thread (the checkpointer at work, the writer still
// busy with earlier frames) instead of writing them.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"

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

// One end-of-frame flush of 1,000 changed keys; only the flush is timed.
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

// ---- The worst frame ----------------------------------------------------------------------

constexpr int kFrames = 10000;
constexpr int kKeysPerFrame = 100;
constexpr int kKeys = 2000;
constexpr int kWarmFrames = kKeys / kKeysPerFrame;  // every key exists after these
constexpr std::chrono::microseconds kFramePeriod{1000};

// Texts of one length, so that a changed text fits the buffer of the one before.
const std::array<std::string, 16>& Texts() {
    static const std::array<std::string, 16> texts = [] {
        std::array<std::string, 16> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            made[i] = "{\"levelxp\":{\"level\":" + std::to_string(100 + i) + ",\"xp\":1234567}}";
        }
        return made;
    }();
    return texts;
}

std::filesystem::path TempFile(const char* name) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix, ignored);
    return path;
}

// Runs the frames and reports the worst, the mean, and heap allocations per frame once warm.
// `frame(f, key, i)` changes key number `key` for frame f; `endOfFrame()` writes the frame.
template <class Change, class Write>
void RunFrames(benchmark::State& state, const std::vector<std::string>& keys, Change change, Write endOfFrame) {
    using Clock = std::chrono::steady_clock;
    double worstMs = 0.0;
    double totalMs = 0.0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        worstMs = 0.0;
        totalMs = 0.0;
        std::uint64_t warmAllocations = 0;
        Clock::time_point due = Clock::now();
        for (int f = 0; f < kFrames + kWarmFrames; ++f) {
            if (f == kWarmFrames) warmAllocations = bench::HeapAllocations();
            // Frames start at a steady rate, as a game's do (the wait is not part of the frame).
            due += kFramePeriod;
            while (Clock::now() < due) {
            }
            const Clock::time_point start = Clock::now();
            const int first = (f * kKeysPerFrame) % kKeys;
            for (int k = 0; k < kKeysPerFrame; ++k) change(f, keys[static_cast<std::size_t>(first + k)], k);
            endOfFrame();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (f >= kWarmFrames) {
                worstMs = std::max(worstMs, ms);
                totalMs += ms;
            }
        }
        allocations = bench::HeapAllocations() - warmAllocations;
    }
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["mean_frame_ms"] = totalMs / kFrames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / kFrames;
}

// The preference store: every frame changes 100 keys (ints and texts) and writes at its end.
void BM_WorstOf10000FramesChanging100Keys(benchmark::State& state) {
    const std::filesystem::path path = TempFile("storage_bench_frames.db");
    {
        auto opened = engine::PreferenceStore::Open(path);
        if (!opened.ok()) {
            state.SkipWithError("no temporary store file");
            return;
        }
        engine::PreferenceStore& store = **opened;
        std::uint64_t deferred = 0;  // writes that went with the next frame
        const std::vector<std::string> keys = MakeKeys("entity.k", kKeys);
        const auto& texts = Texts();
        RunFrames(
            state, keys,
            [&](int f, const std::string& key, int k) {
                if (k % 2 == 0) {
                    store.SetInt(key, f);
                } else {
                    store.SetString(key, texts[static_cast<std::size_t>(f) % texts.size()]);
                }
            },
            [&] {
                if (!store.FlushFrame()) ++deferred;
            });
        state.counters["deferred_frames"] = static_cast<double>(deferred);
    }
    TempFile("storage_bench_frames.db");
}
BENCHMARK(BM_WorstOf10000FramesChanging100Keys)->Iterations(1)->Unit(benchmark::kMillisecond);

// The reference: the same frames through a bare SQLite connection with the same file settings
// (WAL, synchronous=NORMAL) and SQLite's automatic checkpoint, which runs inside the commit.
void BM_ReferenceSqliteCheckpointingOnTheFrameThread(benchmark::State& state) {
    const std::filesystem::path path = TempFile("storage_bench_reference.db");
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("no temporary reference file");
        return;
    }
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                 "CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO preferences(key, type, value) VALUES(?1, ?2, ?3)", -1, &upsert,
                       nullptr);
    const std::vector<std::string> keys = MakeKeys("entity.k", kKeys);
    const auto& texts = Texts();
    // The store keeps the frame's changes and writes them at the end; so does the reference.
    std::vector<std::pair<const std::string*, int>> changed;
    changed.reserve(kKeysPerFrame);
    RunFrames(
        state, keys, [&](int f, const std::string& key, int) { changed.emplace_back(&key, f); },
        [&] {
            sqlite3_step(begin);
            sqlite3_reset(begin);
            for (std::size_t k = 0; k < changed.size(); ++k) {
                const std::string& key = *changed[k].first;
                const int f = changed[k].second;
                sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                if (k % 2 == 0) {
                    sqlite3_bind_int(upsert, 2, 1);
                    sqlite3_bind_int(upsert, 3, f);
                } else {
                    const std::string& text = texts[static_cast<std::size_t>(f) % texts.size()];
                    sqlite3_bind_int(upsert, 2, 3);
                    sqlite3_bind_text(upsert, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
                }
                sqlite3_step(upsert);
                sqlite3_reset(upsert);
            }
            sqlite3_step(commit);
            sqlite3_reset(commit);
            changed.clear();
        });
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    TempFile("storage_bench_reference.db");
}
BENCHMARK(BM_ReferenceSqliteCheckpointingOnTheFrameThread)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
