// Physics costs the game pays every fixed step: one step of a board of resting and moving
// bodies on a floor with an opening, and the magnet's 32-hit sphere overlap.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FloorOpening.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;

SceneObject* MakeBox(const std::string& name, Vector3 position, Vector3 size, const char* layer) {
    SceneObject* object = SceneObject::Create(name);
    object->SetLayer(Layers::NameToLayer(layer));
    object->transform()->SetPosition(position);
    object->AddComponent<BoxCollider>()->size = size;
    return object;
}

// A square board of `count` boxes of edge 0.25 on a floor, every second one sliding, walled in,
// with a hole that circles the board.
struct Board {
    explicit Board(int count) {
        MakeBox("floor", Vector3(0, -0.5f, 0), Vector3(80, 1, 80), "Floor");
        for (int side = 0; side < 4; ++side) {
            const float a = side < 2 ? 1.0f : 0.0f;
            const float sign = side % 2 == 0 ? 1.0f : -1.0f;
            MakeBox("wall", Vector3(a * sign * 30, 1, (1 - a) * sign * 30), Vector3(a + (1 - a) * 60, 2, (1 - a) + a * 60),
                    "Walls");
        }
        hole = SceneObject::Create("hole");
        hole->AddComponent<FloorOpening>()->radius = 1.0f;
        const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i) {
            const float x = (static_cast<float>(i % perRow) - perRow / 2.0f) * 0.8f;
            const float z = (static_cast<float>(i / perRow) - perRow / 2.0f) * 0.8f;
            RigidBody* body = MakeBox("piece", Vector3(x, 0.125f, z), Vector3(0.25f, 0.25f, 0.25f), "Collect")
                                  ->AddComponent<RigidBody>();
            if (i % 2 == 1) moving.push_back(body);
        }
        for (int i = 0; i < 50; ++i) Physics::Simulate(kStep);  // settle
    }
    void Step() {
        ++frame;
        const float angle = static_cast<float>(frame) * 0.01f;
        hole->transform()->SetPosition(Vector3(std::cos(angle) * 10, 0, std::sin(angle) * 10));
        if (frame % 25 == 0) {
            for (RigidBody* body : moving) body->SetVelocity(Vector3(std::sin(angle) * 2, 0, std::cos(angle) * 2));
        }
        Physics::Simulate(kStep);
    }
    SceneObject* hole = nullptr;
    std::vector<RigidBody*> moving;
    int frame = 0;
};

void BM_PhysicsStep(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    Board board(static_cast<int>(state.range(0)));
    for (auto _ : state) board.Step();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhysicsStep)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_MagnetOverlap32(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    Physics::autoSimulation = false;
    MakeBox("floor", Vector3(0, -0.5f, 0), Vector3(80, 1, 80), "Floor");
    // 100 pieces within the magnet's reach and 400 beyond it.
    for (int i = 0; i < 500; ++i) {
        const float ring = i < 100 ? 0.3f + 0.03f * static_cast<float>(i) : 5.0f + 0.05f * static_cast<float>(i);
        const float angle = static_cast<float>(i) * 2.4f;
        MakeBox("piece", Vector3(std::cos(angle) * ring, 0.125f, std::sin(angle) * ring), Vector3(0.25f, 0.25f, 0.25f),
                "Collect")
            ->AddComponent<RigidBody>();
    }
    std::array<Collider*, 32> hits{};
    const int mask = static_cast<int>(Layers::GetMask("Collect"));
    int found = 0;
    for (auto _ : state) {
        found = Physics::OverlapSphereNonAlloc(Vector3(0, 0, 0), 3.5f, hits, mask);
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = found;
    Physics::autoSimulation = true;
}
BENCHMARK(BM_MagnetOverlap32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
