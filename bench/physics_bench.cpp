// Physics costs the game pays every fixed step, each beside its reference in the same run:
// - a level of 300 resting and 20 moving bodies on a floor with an opening, through the engine's
//   components (BM_LevelStep) and as a bare Bullet world of the same bodies written here
//   (BM_LevelStepBareBullet), and both stepped in turn, each step timed, for their ratio on a
//   loaded machine (BM_LevelStepBesideBareBullet);
// - the magnet's 32-hit sphere overlap (BM_MagnetOverlap32) beside Bullet's own contact test of
//   a sphere in a bare world of the same bodies (BM_MagnetOverlap32BareBullet);
// - a board of resting and sliding bodies under a hole that circles it (BM_PhysicsStep);
// - boards of 100, 500 and 2,000 bodies at rest, and of 2,000 awake ones, beside a bare Bullet
//   world of the same bodies whose statics sleep from the start (BM_BoardBesideBareBullet).
// Heap allocations are counted by the program's own operator new (bench/AllocationCounter.h).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/loop/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FloorOpening.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;

// ---- The level, as plain data both worlds are built from ----

struct BoxSpec {
    btVector3 position;
    btVector3 size;
};

struct Level {
    BoxSpec floor{btVector3(0, -0.5f, 0), btVector3(80, 1, 80)};
    std::vector<BoxSpec> walls;
    std::vector<BoxSpec> resting;
    std::vector<BoxSpec> moving;
    btVector3 opening{20, 0, 20};
    float openingRadius = 1.5f;

    Level() {
        AddWalls();
        // 300 resting pieces in a block of 20 x 15, apart from one another.
        for (int i = 0; i < 300; ++i) {
            const float x = -16.0f + 1.0f * static_cast<float>(i % 20);
            const float z = -16.0f + 1.0f * static_cast<float>(i / 20);
            resting.push_back({btVector3(x, 0.25f, z), btVector3(0.5f, 0.5f, 0.5f)});
        }
        // 20 moving pieces in a lane of their own, pushed to and fro.
        for (int i = 0; i < 20; ++i) {
            moving.push_back({btVector3(-16.0f + 1.5f * static_cast<float>(i), 0.25f, 8.0f), btVector3(0.5f, 0.5f, 0.5f)});
        }
    }

    // A board of `count` pieces a metre apart in rows of 40, clear of the opening: all of them
    // resting, or all of them moving (kicked to and fro).
    Level(int count, bool allMoving) {
        AddWalls();
        for (int cell = 0; static_cast<int>(resting.size() + moving.size()) < count; ++cell) {
            const btVector3 at(-20.0f + static_cast<float>(cell % 40), 0.25f, -25.0f + static_cast<float>(cell / 40));
            if ((at - opening).length() < openingRadius + 2.0f) continue;
            (allMoving ? moving : resting).push_back({at, btVector3(0.5f, 0.5f, 0.5f)});
        }
    }

    void AddWalls() {
        for (int side = 0; side < 4; ++side) {
            const float a = side < 2 ? 1.0f : 0.0f;
            const float sign = side % 2 == 0 ? 1.0f : -1.0f;
            walls.push_back({btVector3(a * sign * 30, 1, (1 - a) * sign * 30),
                             btVector3(a + (1 - a) * 60, 2, (1 - a) + a * 60)});
        }
    }

    // The push the moving pieces get at this step, if any.
    static bool Kick(int frame, btVector3& velocity) {
        if (frame % 40 != 0) return false;
        velocity = btVector3((frame / 40) % 2 == 0 ? 2.0f : -2.0f, 0, 0);
        return true;
    }
};

// ---- The level through the engine's components ----

SceneObject* MakeBox(const std::string& name, Vector3 position, Vector3 size, const char* layer) {
    SceneObject* object = SceneObject::Create(name);
    object->SetLayer(Layers::NameToLayer(layer));
    object->transform()->SetPosition(position);
    object->AddComponent<BoxCollider>()->SetSize(size);
    return object;
}

Vector3 V(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }

struct EngineLevel {
    explicit EngineLevel(const Level& level) {
        MakeBox("floor", V(level.floor.position), V(level.floor.size), "Floor");
        for (const BoxSpec& wall : level.walls) MakeBox("wall", V(wall.position), V(wall.size), "Walls");
        SceneObject* hole = SceneObject::Create("hole");
        hole->transform()->SetPosition(V(level.opening));
        hole->AddComponent<FloorOpening>()->radius = level.openingRadius;
        for (const BoxSpec& piece : level.resting) {
            all.push_back(MakeBox("piece", V(piece.position), V(piece.size), "Collect")->AddComponent<RigidBody>());
        }
        for (const BoxSpec& piece : level.moving) {
            moving.push_back(MakeBox("mover", V(piece.position), V(piece.size), "Collect")->AddComponent<RigidBody>());
            all.push_back(moving.back());
        }
    }
    void Step() {
        ++frame;
        btVector3 velocity;
        if (Level::Kick(frame, velocity)) {
            for (RigidBody* body : moving) body->SetVelocity(V(velocity));
        }
        Physics::Simulate(kStep);
    }
    int Awake() const {
        int awake = 0;
        for (RigidBody* body : all) awake += Physics::World().IsActive(body->record()) ? 1 : 0;
        return awake;
    }
    std::vector<RigidBody*> all;
    std::vector<RigidBody*> moving;
    int frame = 0;
};

// ---- The same level as a bare Bullet world ----

struct BareLevel {
    // `sleepingStatics` puts the floor and walls to sleep from the start, as the engine's world
    // does with its static colliders, so that resting bodies are not tested against them.
    explicit BareLevel(const Level& level, bool sleepingStatics = false)
        : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config), sleepStatics(sleepingStatics) {
        world.setGravity(btVector3(0, -9.81f, 0));
        // As the engine's world does: only what moves has its bounds refreshed.
        world.setForceUpdateAllAabbs(false);
        AddStatic(level.floor);
        for (const BoxSpec& wall : level.walls) AddStatic(wall);
        for (const BoxSpec& piece : level.resting) AddBody(piece);
        for (const BoxSpec& piece : level.moving) moving.push_back(AddBody(piece));
    }
    ~BareLevel() {
        for (auto& body : bodies) world.removeRigidBody(body.get());
    }
    btRigidBody* AddStatic(const BoxSpec& spec) {
        shapes.push_back(std::make_unique<btBoxShape>(spec.size * 0.5f));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
        info.m_startWorldTransform.setOrigin(spec.position);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        if (sleepStatics) bodies.back()->forceActivationState(ISLAND_SLEEPING);
        return bodies.back().get();
    }
    btRigidBody* AddBody(const BoxSpec& spec) {
        auto box = std::make_unique<btBoxShape>(spec.size * 0.5f);
        box->setMargin(0.04f);
        btVector3 inertia;
        box->calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, box.get(), inertia);
        info.m_startWorldTransform.setOrigin(spec.position);
        info.m_angularDamping = 0.05f;
        info.m_linearSleepingThreshold = 0.1f;
        info.m_angularSleepingThreshold = 0.1f;
        shapes.push_back(std::move(box));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    void Step() {
        ++frame;
        btVector3 velocity;
        if (Level::Kick(frame, velocity)) {
            for (btRigidBody* body : moving) {
                body->setLinearVelocity(velocity);
                body->activate(true);
            }
        }
        world.stepSimulation(kStep, 0, kStep);
    }
    int Awake() const {
        int awake = 0;
        for (const auto& body : bodies) awake += !body->isStaticObject() && body->isActive() ? 1 : 0;
        return awake;
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> moving;
    int frame = 0;
    bool sleepStatics = false;
};

// Settles the level (resting pieces fall asleep after Bullet's two seconds at rest), then warms
// it through a few kick cycles, so that the timed steps are the steady state.
constexpr int kSettleSteps = 400;

template <class World>
void RunLevel(benchmark::State& state, World& level) {
    for (int i = 0; i < kSettleSteps; ++i) level.Step();
    const std::uint64_t before = bench::HeapAllocations();
    std::int64_t steps = 0;
    for (auto _ : state) {
        level.Step();
        ++steps;
    }
    const std::uint64_t made = bench::HeapAllocations() - before;
    state.counters["allocs/step"] = steps ? static_cast<double>(made) / static_cast<double>(steps) : 0.0;
    state.counters["awake"] = level.Awake();
    state.SetItemsProcessed(steps);
}

void BM_LevelStep(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    const Level level;
    EngineLevel world(level);
    RunLevel(state, world);
}
BENCHMARK(BM_LevelStep)->Unit(benchmark::kMicrosecond);

void BM_LevelStepBareBullet(benchmark::State& state) {
    const Level level;
    BareLevel world(level);
    RunLevel(state, world);
}
BENCHMARK(BM_LevelStepBareBullet)->Unit(benchmark::kMicrosecond);

// Settles both worlds, then steps them in turn, each step timed on its own: the medians of
// both worlds' step times and their ratio.
void StepBothInTurn(benchmark::State& state, EngineLevel& ours, BareLevel& bare) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < kSettleSteps; ++i) {
        ours.Step();
        bare.Step();
    }
    std::vector<double> oursUs;
    std::vector<double> bareUs;
    oursUs.reserve(static_cast<size_t>(state.max_iterations));
    bareUs.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ours.Step();
        const Clock::time_point middle = Clock::now();
        bare.Step();
        const Clock::time_point end = Clock::now();
        oursUs.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        bareUs.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
    }
    auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    const double oursMedian = median(oursUs);
    const double bareMedian = median(bareUs);
    state.counters["ours_us"] = oursMedian;
    state.counters["bare_us"] = bareMedian;
    state.counters["ratio"] = oursMedian / bareMedian;
}

// Both worlds stepped in turn, each step timed on its own, so that the load of the machine
// weighs on both alike: the medians of the steps and their ratio.
void BM_LevelStepBesideBareBullet(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    const Level level;
    EngineLevel ours(level);
    BareLevel bare(level);
    StepBothInTurn(state, ours, bare);
}
BENCHMARK(BM_LevelStepBesideBareBullet)->Iterations(20000)->Unit(benchmark::kMillisecond);

// A board of N pieces through the engine's components and as a bare Bullet world with sleeping
// statics, settled, then both stepped in turn with each step timed: at rest (Arg 0; 100, 500
// and 2,000 pieces, all asleep once settled) and awake (Arg 1; 2,000 pieces kicked to and fro).
void BM_BoardBesideBareBullet(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    const Level level(static_cast<int>(state.range(0)), state.range(1) == 1);
    EngineLevel ours(level);
    BareLevel bare(level, /*sleepingStatics=*/true);
    StepBothInTurn(state, ours, bare);
    state.counters["awake"] = ours.Awake();
    state.counters["bare_awake"] = bare.Awake();
}
BENCHMARK(BM_BoardBesideBareBullet)
    ->Args({100, 0})
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Iterations(2000)
    ->Unit(benchmark::kMillisecond);

// ---- The magnet's overlap ----

// 100 pieces within the magnet's reach and 400 beyond it.
btVector3 MagnetPiece(int i) {
    const float ring = i < 100 ? 0.3f + 0.03f * static_cast<float>(i) : 5.0f + 0.05f * static_cast<float>(i);
    const float angle = static_cast<float>(i) * 2.4f;
    return btVector3(std::cos(angle) * ring, 0.125f, std::sin(angle) * ring);
}
constexpr float kMagnetRadius = 3.5f;

void BM_MagnetOverlap32(benchmark::State& state) {
    Engine engine(ClockMode::Manual);
    Physics::autoSimulation = false;
    MakeBox("floor", Vector3(0, -0.5f, 0), Vector3(80, 1, 80), "Floor");
    for (int i = 0; i < 500; ++i) {
        MakeBox("piece", V(MagnetPiece(i)), Vector3(0.25f, 0.25f, 0.25f), "Collect")->AddComponent<RigidBody>();
    }
    std::array<Collider*, 32> hits{};
    const int mask = static_cast<int>(Layers::GetMask("Collect"));
    int found = Physics::OverlapSphereNonAlloc(Vector3(0, 0, 0), kMagnetRadius, hits, mask);  // warm
    const std::uint64_t before = bench::HeapAllocations();
    std::int64_t queries = 0;
    for (auto _ : state) {
        found = Physics::OverlapSphereNonAlloc(Vector3(0, 0, 0), kMagnetRadius, hits, mask);
        benchmark::DoNotOptimize(found);
        ++queries;
    }
    state.counters["hits"] = found;
    state.counters["allocs/query"] =
        queries ? static_cast<double>(bench::HeapAllocations() - before) / static_cast<double>(queries) : 0.0;
    Physics::autoSimulation = true;
}
BENCHMARK(BM_MagnetOverlap32)->Unit(benchmark::kMicrosecond);

// Bullet's own answer to the same question: a sphere object's contact test, the touching objects
// gathered with their nearest distance, the 32 nearest kept in order.
void BM_MagnetOverlap32BareBullet(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    btBoxShape floorShape(btVector3(40, 0.5f, 40));
    btCollisionObject floor;
    floor.setCollisionShape(&floorShape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addCollisionObject(&floor, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    btBoxShape pieceShape(btVector3(0.125f, 0.125f, 0.125f));
    pieceShape.setMargin(0.025f);
    std::vector<std::unique_ptr<btCollisionObject>> pieces;
    for (int i = 0; i < 500; ++i) {
        auto piece = std::make_unique<btCollisionObject>();
        piece->setCollisionShape(&pieceShape);
        piece->setWorldTransform(btTransform(btQuaternion::getIdentity(), MagnetPiece(i)));
        piece->setUserIndex(1);  // "Collect"
        world.addCollisionObject(piece.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        pieces.push_back(std::move(piece));
    }
    world.updateAabbs();
    btSphereShape sphereShape(kMagnetRadius);
    btCollisionObject sphere;
    sphere.setCollisionShape(&sphereShape);
    sphere.setWorldTransform(btTransform::getIdentity());

    struct Hit {
        const btCollisionObject* object;
        btScalar distance;
    };
    struct Gather : btCollisionWorld::ContactResultCallback {
        std::vector<Hit>* hits = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() == 1;
        }
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            const btCollisionObject* other = a->getCollisionObject()->getUserIndex() == 1 ? a->getCollisionObject()
                                                                                           : b->getCollisionObject();
            const btScalar distance = std::max<btScalar>(0, kMagnetRadius + point.getDistance());
            for (Hit& hit : *hits) {
                if (hit.object == other) {
                    hit.distance = std::min(hit.distance, distance);
                    return 0;
                }
            }
            hits->push_back({other, distance});
            return 0;
        }
    };
    std::vector<Hit> hits;
    hits.reserve(512);
    std::array<const btCollisionObject*, 32> nearest{};
    int found = 0;
    auto query = [&] {
        hits.clear();
        Gather gather;
        gather.hits = &hits;
        world.contactTest(&sphere, gather);
        const size_t keep = std::min<size_t>(hits.size(), nearest.size());
        std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(keep), hits.end(),
                          [](const Hit& x, const Hit& y) { return x.distance < y.distance; });
        for (size_t i = 0; i < keep; ++i) nearest[i] = hits[i].object;
        return static_cast<int>(keep);
    };
    found = query();  // warm
    for (auto _ : state) {
        found = query();
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(nearest);
    }
    state.counters["hits"] = found;
    for (auto& piece : pieces) world.removeCollisionObject(piece.get());
    world.removeCollisionObject(&floor);
}
BENCHMARK(BM_MagnetOverlap32BareBullet)->Unit(benchmark::kMicrosecond);

// ---- A board under a moving hole ----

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

}  // namespace

BENCHMARK_MAIN();
