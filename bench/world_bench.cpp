// World benchmarks: one frame of 1,000 joystick-driven characters (each slowed by a status
// effect, so its speed reads the effects), and one frame of 1,000 damageables burning under a
// status effect with damage over time ticking on the scheduler. Each reports the time per
// character (or per effect) per frame and the heap allocations of every steady frame, counted
// through a replaced global operator new.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/CharacterMover.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/persistence/Damageable.h"
#include "world/characters/BaseJoystickControlledPlayerCharacter.h"

namespace {

constexpr int kCount = 1000;
constexpr float kFrame = 1.0f / 60.0f;

struct HeldJoystick : Tavik::Core::JoystickSource {
    engine::Vector2 joystickPosition() const override { return {0.3f, 0.8f}; }
};

// Runs `state`'s frames, reporting nanoseconds per item per frame and allocations per frame.
template <class Frame>
void TimeFrames(benchmark::State& state, Frame frame) {
    std::uint64_t allocations = 0;
    std::int64_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::HeapAllocations();
        const auto start = std::chrono::steady_clock::now();
        frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += bench::HeapAllocations() - before;
        ++frames;
    }
    state.SetItemsProcessed(frames * kCount);
    state.counters["nsPerItemFrame"] = frames ? seconds * 1e9 / static_cast<double>(frames * kCount) : 0.0;
    state.counters["allocsPerFrame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}

// ---- 1,000 characters on the joystick path ----------------------------------------------

void BM_JoystickCharactersFrame(benchmark::State& state) {
    engine::LogCapture quiet;  // each character reports its missing animation once
    engine::Engine engine{engine::ClockMode::Manual};
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    engine::ScriptedInputSource input;
    engine.SetInputSource(&input);
    input.Press({100, 100});

    engine::SceneObject* cameraObject = engine::SceneObject::Create("Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->AddComponent<engine::Camera>();
    cameraObject->transform()->SetRotation(engine::Quaternion::Euler(45, 0, 0));
    auto* stick = engine::SceneObject::Create("Joystick")->AddComponent<HeldJoystick>();

    std::vector<Tavik::Core::BaseJoystickControlledPlayerCharacter*> characters;
    characters.reserve(kCount);
    {
        engine::SceneLoadScope building;
        for (int i = 0; i < kCount; ++i) {
            engine::SceneObject* object = engine::SceneObject::Create("Character");
            // Far apart, so no two capsules ever meet.
            object->transform()->SetPosition(
                {static_cast<float>(i % 40) * 50.0f, 0, static_cast<float>(i / 40) * 50.0f});
            object->AddComponent<engine::CharacterMover>();
            auto* character = object->AddComponent<Tavik::Core::BaseJoystickControlledPlayerCharacter>();
            character->type = "bench.character";
            character->joystick = stick;
            character->useActivitiesModule = character->useHoldObjectsModule = false;
            character->useCharacterDialogModule = character->useRagdollModule = false;
            character->useItemInventoryModule = character->useCharacterCosmeticsModule = false;
            character->useCharacterEquipmentModule = character->useSkillCollectionModule = false;
            character->useLevelXPModule = false;
            characters.push_back(character);
        }
    }
    for (auto* character : characters)
        character->health()->affects.ApplyAffect(nullptr, DamageableAffects::Type::SLOWED, 1e6f, 0.5, "mud");
    engine.RunFrames(5, kFrame);  // warm: starts done, scheduler and physics lists grown

    TimeFrames(state, [&] { engine.Step(kFrame); });
    state.counters["characters"] = kCount;
    engine.SetInputSource(nullptr);
}
BENCHMARK(BM_JoystickCharactersFrame)->Unit(benchmark::kMillisecond);

// ---- 1,000 status effects ticking -------------------------------------------------------

void BM_StatusEffectsFrame(benchmark::State& state) {
    engine::Engine engine{engine::ClockMode::Manual};
    std::vector<Tavik::Core::Damageable*> targets;
    targets.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        auto* target = engine::SceneObject::Create("Target")->AddComponent<Tavik::Core::Damageable>();
        target->SetMaxHealth(1e12);
        targets.push_back(target);
    }
    engine.Step(kFrame);
    // Every target burns for a very long time: its status effect stays, and its damage over
    // time ticks every 0.5 s, so some tick in most frames.
    for (int i = 0; i < kCount; ++i) {
        targets[static_cast<std::size_t>(i)]->affects.ApplyAffect(nullptr, DamageableAffects::Type::ON_FIRE,
                                                                  1e6f, 4, "torch");
        targets[static_cast<std::size_t>(i)]->TakeDamageOverTime(nullptr, 4, 1e6f, 0.5f, DamageType::FIRE,
                                                                 "torch");
        if (i % 33 == 0) engine.Step(kFrame);  // spread the tick times over the half second
    }
    engine.RunFrames(40, kFrame);

    TimeFrames(state, [&] { engine.Step(kFrame); });
    state.counters["effects"] = kCount;
}
BENCHMARK(BM_StatusEffectsFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
