// The reward-backend client: enciphering one request's "data" under the backend's RSA-2048
// key, and one enciphered request built, sent to the local backend over loopback HTTP,
// deciphered and answered there, and its reply handled by the client (the balance grows).

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "rewards/EncryptionHelper.h"
#include "rewards/SatsAPI.h"
#include "tests/support/RewardBackend.h"

namespace {

// The backend, the key and the JSON are made once before the loop, so the timing covers only
// repeated EncryptData calls on the same input.
void BM_EncryptData(benchmark::State& state) {
    testsupport::RewardBackend backend;
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    SatsAPI::savedSatspKey(backend.publicKeyPem());
    const engine::JsonNode data = {{"gameID", "hole"}, {"adRevenue", 0.0125}, {"addToPiggy", false}};
    for (auto _ : state) {
        auto cipher = EncryptionHelper::EncryptData(data, backend.publicKeyPem());
        benchmark::DoNotOptimize(cipher);
    }
}
BENCHMARK(BM_EncryptData)->Unit(benchmark::kMicrosecond);

// Zero-length frames until `done` holds: the clocks stand still while the network works.
template <class F>
bool Pump(engine::Engine& engine, F done) {
    // The limit runs on real time because zero-length steps never advance the engine's clock; a
    // reply that never comes ends the wait with false after ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        engine.Step(0.0f);
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Logs the client in once outside the timing, then sends one request at a time, each timed from
// GetReward until a polled frame shows a higher balance.
void BM_EncipheredRequestRoundTrip(benchmark::State& state) {
    engine::Debug::SetEchoToStderr(false);
    engine::MainThread::SetMainThread();
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    engine::Engine engine{engine::ClockMode::Manual};
    testsupport::RewardBackend backend;
    SatsAPI::ResetStaticState();
    SatsAPI::devServerAddress = backend.baseUrl();
    engine::SceneObject* object = engine::SceneObject::Create("SatsAPI");
    // Kept inactive until the server and game ID are set, so activation finds both in place.
    object->SetActive(false);
    auto* client = object->AddComponent<SatsAPI>();
    client->server = SatsAPI::SERVER::DEV;
    client->SatsGameID = "hole";
    object->SetActive(true);
    engine.Step(0.0f);
    // Waiting for no sends in flight as well keeps login traffic out of the first timed request.
    if (!Pump(engine, [] { return SatsAPI::localGameData.has_value() && SatsAPI::SendsInFlight() == 0; })) {
        state.SkipWithError("the client did not log in to the local backend");
        return;
    }
    for (auto _ : state) {
        // Read afresh each pass because the balance keeps growing. The comparison is strict, so a
        // reply that adds nothing counts as none.
        const double before = SatsAPI::SatsBalance();
        SatsAPI::GetReward();
        if (!Pump(engine, [before] { return SatsAPI::SatsBalance() > before; })) {
            state.SkipWithError("no reply");
            // Leaves the loop but still reaches the teardown below.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // The client object goes first, while the engine still exists, and the static state it uses is
    // reset after it.
    engine::DestroyImmediate(object);
    SatsAPI::ResetStaticState();
}
BENCHMARK(BM_EncipheredRequestRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
