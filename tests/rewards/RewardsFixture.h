#pragma once
// The fixture of the reward tests: a manual-clock engine, an in-memory preference store, a
// local reward backend, and the client in a scene object pointed at it. Network replies come
// on real workers, so waiting for them runs frames of zero length (the clocks stand still)
// until the condition holds; waits of the client itself are stepped on the manual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/math/Random.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/runtime/CInvoker.h"
#include "rewards/SatsAPI.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RewardBackend.h"

namespace rewardstest {

// One key pair for the whole test program: making RSA keys is slow under the sanitizers.
inline const std::string& SharedPrivateKey() {
    static const std::string key = testsupport::RewardBackend::MakeKeyPair(2048).first;
    return key;
}

// The backend's default options on the shared key.
inline testsupport::RewardBackendOptions SharedKeyOptions() {
    testsupport::RewardBackendOptions o;
    o.privateKeyPem = SharedPrivateKey();
    return o;
}

// Zero-length frames of the current engine (the clocks stand still) until `done` holds; the
// network gets up to 10 s of real time.
inline bool StepUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
        engine::Engine::Current()->Step(0.0f);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class RewardsFixture : public engine::testing::LoggedEngineFixture {
protected:
    RewardsFixture() : backend(SharedKeyOptions()) {}

    void SetUp() override {
        engine::MainThread::SetMainThread();
        engine::MainThread::Drain();
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        engine::Random::InitState(7);
        SatsAPI::ResetStaticState();
        savedDev = SatsAPI::devServerAddress;
        savedTimeout = SatsAPI::requestTimeoutSeconds;
        SatsAPI::devServerAddress = backend.baseUrl();
        SatsAPI::requestTimeoutSeconds = 2;
        engine.Step(0.25f);  // game time past 0: delayed calls count from now
    }

    void TearDown() override {
        if (clientObject) engine::DestroyImmediate(clientObject.Get());
        engine::RoutineRunner::StopAll();
        Tavik::Core::CInvoker::CancelAll();
        SatsAPI::ResetStaticState();
        SatsAPI::devServerAddress = savedDev;
        SatsAPI::requestTimeoutSeconds = savedTimeout;
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    }

    // The client on its own object, on the development server; started by the next frame.
    SatsAPI* MakeClient(const std::string& gameId = "hole-game") {
        auto* object = engine::SceneObject::Create("SatsAPI");
        object->SetActive(false);
        auto* api = object->AddComponent<SatsAPI>();
        api->server = SatsAPI::SERVER::DEV;
        api->SatsGameID = gameId;
        object->SetActive(true);
        clientObject = object;
        return api;
    }

    // Makes the client and lets it log in and fetch its first records.
    SatsAPI* LoggedInClient() {
        SatsAPI* api = MakeClient();
        Settle();
        EXPECT_TRUE(SatsAPI::isLoggedIn);
        EXPECT_TRUE(SatsAPI::localGameData.has_value());
        return api;
    }

    // Zero-length frames until `done` holds (the network gets up to 10 s of real time).
    bool SettleUntil(const std::function<bool()>& done) { return StepUntil(done); }
    // Until no send of the client is on the wire and every reply has been handled.
    bool Settle() {
        return SettleUntil([] { return SatsAPI::SendsInFlight() == 0 && engine::MainThread::Pending() == 0; });
    }
    // Steps the manual clock by `seconds` in frames of `frame` seconds.
    void Advance(float seconds, float frame = 0.1f) {
        for (float t = 0; t + 1e-4f < seconds; t += frame) engine.Step(frame);
    }

    testsupport::RewardBackend backend;
    engine::Ref<engine::SceneObject> clientObject;
    std::string savedDev;
    int savedTimeout = 0;
};

}  // namespace rewardstest
