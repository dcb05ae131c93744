// The game's frame: one frame of a round on the largest level (and, for comparison, the smallest) (the hole moving under a thumb
// that circles the joystick, physics with the floor opening, the consumer, the size meter, the
// HUD and timer, the runners), with the median and 99th percentile of the frame time and the
// heap allocations per frame: over all frames, and over the frames in which nothing fell in
// (the steady frames, target 0). The level is laid out afresh, outside the timing, whenever a
// round ends. Then the drawing of a frame as the window shows it (540 x 960, the HUD over
// the view), and whole rounds of the largest level played by the autopilot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameStatus.h"
#include "app/SnapshotWriter.h"
#include "bench/AllocationCounter.h"
#include "engine/input/Input.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/math/Random.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Files.h"
#include "engine/resources/Application.h"
#include "engine/resources/SceneFile.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenRenderer.h"
#include "engine/ui/UI.h"
#include "framework/scene/CameraUtility.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObjectGroup.h"
#include "game/play/GenericObjectPlacer.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"

namespace {

// A thumb held down that circles the joystick, so the hole sweeps the board. Allocates nothing.
class CirclingThumb : public engine::InputSource {
public:
    void Sample(engine::InputFrame& frame) override {
        ++frame_;
        // The press lands on the centre; then the thumb turns around it, faster and slower in
        // turn, so the hole runs loops of changing size over the board.
        angle_ += 0.02f + 0.015f * std::sin(static_cast<float>(frame_) * 0.002f);
        const bool held = frame_ > 1 && !released_;
        const float radius = held && wasHeld_ ? 100.0f : 0.0f;
        frame.pointerHeld[0] = held;
        frame.pointerPosition = {centre.x + std::cos(angle_) * radius, centre.y + std::sin(angle_) * radius};
        wasHeld_ = held;
        released_ = false;
    }
    // Lifts the thumb for one frame (a new round starts with a fresh press).
    void Lift() { released_ = true; }

    engine::Vector2 centre{540.0f, 768.0f};

private:
    long frame_ = 0;
    float angle_ = 0.0f;
    bool wasHeld_ = false;
    bool released_ = false;
};

double Percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(std::min<double>(samples.size() - 1, p * (samples.size() - 1) + 0.5));
    return samples[index];
}

// The game scene on a fresh in-memory store, at the start of a round of the given level.
bool StartGameScene(benchmark::State& state, engine::Engine& engine, int levelIndex) {
    engine::Debug::SetStderrLevel(engine::LogType::Error);
    engine::Debug::SetEchoToStderr(false);
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    (void)engine::Layers::LoadFromFile(engine::Application::assetsFolder() / "project.json");
    engine::Random::InitState(7);
    LevelDatabase::SetCurrentLevelIndex(levelIndex);
    if (!engine::SceneFile::Load(engine::Application::assetsFolder() / "scenes" / "game.scene.json")) {
        state.SkipWithError("the game scene does not load");
        return false;
    }
    GameEvents::state = GameEvents::State::INIT;
    engine.Step(1.0f / 60.0f);
    return true;
}

void BM_RoundFrame(benchmark::State& state) {
    engine::Engine engine(engine::ClockMode::Manual);
    CirclingThumb thumb;
    engine.SetInputSource(&thumb);
    if (!StartGameScene(state, engine, static_cast<int>(state.range(0)))) return;
    if (GameManager* manager = GameManager::instance(); manager && manager->timeUpgrade) manager->timeUpgrade->SetLevel(5);
    // Warm up: the first second of a round.
    for (int i = 0; i < 60; ++i) engine.Step(1.0f / 60.0f);

    std::vector<double> micros;
    micros.reserve(1 << 20);
    std::uint64_t allocations = 0, steadyAllocations = 0;
    long frames = 0, steadyFrames = 0, rounds = 0;
    for (auto _ : state) {
        if (GameEvents::state != GameEvents::State::PLAYING && GameEvents::state != GameEvents::State::MENU) {
            state.PauseTiming();
            ++rounds;
            GameEvents::EnterReset(true);
            thumb.Lift();
            for (int i = 0; i < 3; ++i) engine.Step(1.0f / 60.0f);
            state.ResumeTiming();
        }
        const int swallowedBefore = PlayerCharacter::numPiecesCollected;
        const std::uint64_t before = bench::HeapAllocations();
        const auto start = std::chrono::steady_clock::now();
        engine.Step(1.0f / 60.0f);
        const auto end = std::chrono::steady_clock::now();
        const std::uint64_t made = bench::HeapAllocations() - before;
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        allocations += made;
        ++frames;
        if (PlayerCharacter::numPiecesCollected == swallowedBefore) {
            steadyAllocations += made;
            ++steadyFrames;
        }
    }
    engine.SetInputSource(nullptr);
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0.0;
    state.counters["allocs_per_steady_frame"] = steadyFrames ? static_cast<double>(steadyAllocations) / steadyFrames : 0.0;
    state.counters["objects"] = GameManager::currentObjectGroupInstance
                                    ? GameManager::currentObjectGroupInstance->totalNumObjects()
                                    : 0;
    state.counters["rounds_restarted"] = static_cast<double>(rounds);
}
// Level index 4 is the largest level (152 objects); 0 the smallest (38), for comparison.
BENCHMARK(BM_RoundFrame)->Arg(4)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// A bare Bullet world of the bodies and colliders of the engine's world as they stand: the same
// shapes (shared), poses, velocities, masses, gravity and activation states, with Bullet's own
// default pair handling (no layers, no floor opening). It steps what Bullet alone would step.
class BareBulletCopy {
public:
    explicit BareBulletCopy(const btDiscreteDynamicsWorld& from)
        : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        world_.setGravity(from.getGravity());
        const btCollisionObjectArray& objects = from.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            const btCollisionObject* object = objects[i];
            if (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) continue;  // triggers
            btCollisionShape* shape = const_cast<btCollisionShape*>(object->getCollisionShape());
            const btRigidBody* rigid = btRigidBody::upcast(object);
            const btScalar mass = rigid && rigid->getInvMass() > 0 ? 1 / rigid->getInvMass() : 0;
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            auto body = std::make_unique<btRigidBody>(mass, nullptr, shape, inertia);
            body->setWorldTransform(object->getWorldTransform());
            if (rigid && mass > 0) {
                body->setLinearVelocity(rigid->getLinearVelocity());
                body->setAngularVelocity(rigid->getAngularVelocity());
                body->setSleepingThresholds(rigid->getLinearSleepingThreshold(), rigid->getAngularSleepingThreshold());
            }
            world_.addRigidBody(body.get());
            if (mass > 0) body->setGravity(rigid->getGravity());
            body->forceActivationState(object->getActivationState());
            bodies_.push_back(std::move(body));
        }
    }
    ~BareBulletCopy() {
        for (auto& body : bodies_) world_.removeRigidBody(body.get());
    }
    void Step(btScalar dt) { world_.stepSimulation(dt, 0, dt); }
    int awake() const {
        int n = 0;
        for (const auto& body : bodies_) n += body->getInvMass() > 0 && body->isActive() ? 1 : 0;
        return n;
    }

private:
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

// The game scene on the largest level after a second with the thumb held down where the
// joystick takes it (on a fresh store the first-start guide stays over the menu, so the round
// may not have begun: `playing` says which).
bool HoldTheThumb(benchmark::State& state, engine::Engine& engine, CirclingThumb& thumb) {
    engine.SetInputSource(&thumb);
    if (!StartGameScene(state, engine, 4)) return false;
    for (int i = 0; i < 60; ++i) engine.Step(1.0f / 60.0f);
    state.counters["playing"] = GameEvents::state == GameEvents::State::PLAYING ? 1 : 0;
    return true;
}

// The interface's hit test as the event system makes it in every frame the thumb is held:
// the game scene's canvases, the thumb on the joystick's area. Per hit test: the time, the heap
// allocations (target 0) and the graphics hit. Arg(1), for comparison, has the interface
// change before every hit test, so that each one walks the canvases' trees again, as every
// hit test did before the canvases kept their lists.
void BM_InterfaceHitTestPointerHeld(benchmark::State& state) {
    engine::Engine engine(engine::ClockMode::Manual);
    CirclingThumb thumb;
    if (!HoldTheThumb(state, engine, thumb)) return;
    const engine::Vector2 point = thumb.centre;
    std::size_t hits = engine::UI::RaycastAll(point).size();
    (void)engine::UI::Raycast(point);  // warm
    const std::uint64_t before = bench::HeapAllocations();
    const bool rebuild = state.range(0) == 1;
    for (auto _ : state) {
        if (rebuild) engine::Canvas::InterfaceChanged();
        benchmark::DoNotOptimize(engine::UI::Raycast(point));
    }
    const std::uint64_t made = bench::HeapAllocations() - before;
    engine.SetInputSource(nullptr);
    state.counters["allocs_per_hit_test"] = static_cast<double>(made) / static_cast<double>(state.iterations());
    state.counters["graphics_hit"] = static_cast<double>(hits);
}
BENCHMARK(BM_InterfaceHitTestPointerHeld)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A snapshot (--snapshots) of the game scene on the largest level: Arg(1) is what the frame thread
// pays (capturing what the frame shows: the camera's projected triangles and the interface's
// draw list; the writer's worker draws, encodes and writes it meanwhile), Arg(0) the worker's
// part (drawing the captured frame, the PNG encoding and the writing), done here on the frame
// thread for comparison. The files go to a temporary folder.
void BM_Snapshot(benchmark::State& state) {
    engine::Engine engine(engine::ClockMode::Manual);
    CirclingThumb thumb;
    if (!HoldTheThumb(state, engine, thumb)) return;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "hole-bench-snapshots";
    std::filesystem::create_directories(folder);
    const bool frameThread = state.range(0) == 1;
    const std::optional<hole::SnapshotPicture> captured = hole::TakeSnapshot();
    if (!captured) {
        state.SkipWithError("no snapshot");
        return;
    }
    {
        hole::SnapshotWriter writer;
        int n = 0;
        for (auto _ : state) {
            const std::filesystem::path file = folder / ("shot-" + std::to_string(n++ % 8) + ".png");
            if (frameThread) {
                if (auto taken = hole::TakeSnapshot()) writer.Write(file, std::move(*taken));
                // The worker keeps up at one snapshot a second in a game; here it is waited for
                // outside the timing, so that the frame thread's part is measured alone.
                state.PauseTiming();
                writer.Flush();
                state.ResumeTiming();
            } else {
                state.PauseTiming();
                hole::SnapshotPicture picture = *captured;
                state.ResumeTiming();
                picture.Develop();
                auto png = engine::Texture2D::EncodePNG(picture.width, picture.height, picture.pixels);
                if (!png || !engine::Files::WriteBytes(file, png.value())) state.SkipWithError("not written");
            }
        }
    }
    engine.SetInputSource(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Snapshot)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(40);

// A round frame on the largest level with its objects multiplied by 1, 4 and 16 (152, 608 and
// 2,432), beside a bare Bullet world of the same bodies copied one second after the layout and
// stepped as many fixed steps as the frames took, in the same run: the mean frame, Bullet's
// part for the same time, their ratio, and the awake bodies one second after the layout in
// each world (the engine's, then the bare copy's after the same frames).
void BM_RoundFrameBesideBareBullet(benchmark::State& state) {
    engine::Engine engine(engine::ClockMode::Manual);
    CirclingThumb thumb;
    engine.SetInputSource(&thumb);
    if (!StartGameScene(state, engine, 4)) return;
    Level* level = LevelDatabase::currentLevel();
    if (!level) {
        state.SkipWithError("no level");
        return;
    }
    const std::vector<Level::ObjectSpawn> original = level->objects;
    for (Level::ObjectSpawn& entry : level->objects) entry.number *= static_cast<int>(state.range(0));
    // Laid out anew with the multiplied objects, then the round begins (its pieces are
    // kinematic until then) and runs for a second.
    GameEvents::state = GameEvents::State::PLAYING;
    GameEvents::EnterReset(true);
    for (int i = 0; i < 3; ++i) engine.Step(1.0f / 60.0f);
    GameEvents::EnterGameplay();
    if (GameEvents::state != GameEvents::State::PLAYING) {
        state.SkipWithError("the round does not begin");
        level->objects = original;
        return;
    }
    for (int i = 0; i < 60; ++i) engine.Step(1.0f / 60.0f);
    std::vector<engine::PhysicsBody*> awake;
    engine::Physics::World().AwakeDynamicBodies(awake);
    const btDiscreteDynamicsWorld* world = engine::Physics::World().bulletWorld();
    if (!world) {
        state.SkipWithError("no physics world");
        return;
    }
    BareBulletCopy bare(*world);
    const float dt = engine::Time::fixedDeltaTime();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, bullet{};
    long frames = 0, steps = 0;
    double stepsOwed = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        engine.Step(1.0f / 60.0f);
        const auto b = Clock::now();
        ours += b - a;
        ++frames;
        // Bullet's part: the fixed steps these frames' time holds.
        stepsOwed += (1.0f / 60.0f) / dt;
        state.PauseTiming();
        const auto c = Clock::now();
        for (; stepsOwed >= 1.0; stepsOwed -= 1.0, ++steps) bare.Step(dt);
        bullet += Clock::now() - c;
        state.ResumeTiming();
    }
    level->objects = original;
    engine.SetInputSource(nullptr);
    const double oursUs = std::chrono::duration<double, std::micro>(ours).count() / static_cast<double>(frames);
    const double bulletUs = std::chrono::duration<double, std::micro>(bullet).count() / static_cast<double>(frames);
    state.counters["frame_us"] = oursUs;
    state.counters["bare_bullet_us"] = bulletUs;
    state.counters["ratio"] = bulletUs > 0 ? oursUs / bulletUs : 0.0;
    state.counters["awake_after_1s"] = static_cast<double>(awake.size());
    state.counters["bare_awake_at_end"] = bare.awake();
    state.counters["objects"] = GameManager::currentObjectGroupInstance
                                    ? GameManager::currentObjectGroupInstance->totalNumObjects()
                                    : 0;
}
BENCHMARK(BM_RoundFrameBesideBareBullet)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(300);

// Laying out the largest level with its objects multiplied by 1, 4 and 16 (152, 608 and 2,432
// copies): making the copies, placing them on the board and bringing them into the physics
// world, as a round's start does. The copies of one layout are destroyed, outside the timing,
// before the next.
void BM_LevelLayout(benchmark::State& state) {
    engine::Engine engine(engine::ClockMode::Manual);
    if (!StartGameScene(state, engine, 4)) return;
    Level* level = LevelDatabase::currentLevel();
    GenericObjectPlacer* placer = level ? level->environmentObjectPlacer() : nullptr;
    if (!placer) {
        state.SkipWithError("the largest level has no placer");
        return;
    }
    if (GameManager::currentObjectGroupInstance) GameManager::currentObjectGroupInstance->DeleteObjects();
    const int multiplier = static_cast<int>(state.range(0));
    const std::vector<Level::ObjectSpawn> original = level->objects;
    for (Level::ObjectSpawn& entry : level->objects) entry.number *= multiplier;
    int objects = 0;
    for (auto _ : state) {
        std::shared_ptr<GenericObjectGroup> group = level->CreateObjectGroup(placer->transform());
        group->SetVisible(true);
        placer->PlacePieces(*group, 4, level);
        // The copies join the simulation where they were placed (at the next step in a round).
        engine::Physics::SyncTransforms();
        state.PauseTiming();
        objects = group->totalNumObjects();
        group->DeleteObjects();
        state.ResumeTiming();
    }
    level->objects = original;
    state.counters["objects"] = objects;
    state.counters["widened"] = placer->widenedPlacements;
}
BENCHMARK(BM_LevelLayout)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

// Drawing one frame of a round on the largest level as the window shows it at 540 x 960: the
// camera's view (the software rasteriser) and the interface with the HUD over it, through the
// renderer the snapshots and the window share. Only the drawing is timed; the game steps
// between draws. Median and 99th percentile of the draw time.
void BM_DrawFrame(benchmark::State& state) {
    engine::Screen::SetResolution(540, 960);
    engine::Engine engine(engine::ClockMode::Manual);
    CirclingThumb thumb;
    thumb.centre = {270.0f, 384.0f};
    engine.SetInputSource(&thumb);
    if (!StartGameScene(state, engine, 4)) return;
    if (GameManager* manager = GameManager::instance(); manager && manager->timeUpgrade) manager->timeUpgrade->SetLevel(5);
    for (int i = 0; i < 60; ++i) engine.Step(1.0f / 60.0f);
    auto target = std::make_shared<engine::RenderTexture>(540, 960, 24);
    engine::ScreenRenderer renderer;
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        state.PauseTiming();
        if (GameEvents::state != GameEvents::State::PLAYING && GameEvents::state != GameEvents::State::MENU) {
            GameEvents::EnterReset(true);
            thumb.Lift();
        }
        engine.Step(1.0f / 60.0f);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        renderer.Render(target, CameraUtility::mainCamera());
        const auto end = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    engine.SetInputSource(nullptr);
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["commands"] = static_cast<double>(renderer.drawList().commands().size());
    engine::Screen::Reset();
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

// Whole rounds of the largest level played by the autopilot as fast as the machine allows
// (each frame 1/60 s of game time): rounds per second, and the frame cost over those rounds.
void BM_AutopilotRoundLargestLevel(benchmark::State& state) {
    engine::Debug::SetStderrLevel(engine::LogType::Error);
    engine::Engine engine(engine::ClockMode::Manual);
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    (void)engine::Layers::LoadFromFile(engine::Application::assetsFolder() / "project.json");
    engine::Random::InitState(7);
    std::ostringstream lines;
    hole::Autopilot autopilot(lines, hole::Autopilot::Settings{});
    engine.SetInputSource(autopilot.input());
    GameEvents::state = GameEvents::State::INIT;
    if (!engine::SceneFile::Load(engine::Application::assetsFolder() / "scenes" / "game.scene.json")) {
        state.SkipWithError("the game scene does not load");
        return;
    }
    std::vector<double> micros;
    micros.reserve(1 << 18);
    long frames = 0;
    for (auto _ : state) {
        // Every round on the largest level: the level index goes back to it before each.
        LevelDatabase::SetCurrentLevelIndex(4);
        if (GameEvents::state != GameEvents::State::INIT) {
            GameEvents::state = GameEvents::State::PLAYING;
            GameEvents::EnterReset(true);
        }
        const int target = autopilot.roundsFinished() + 1;
        // A round with its errands takes about 2,500 frames; one that does not end is an error.
        const long limit = frames + 20'000;
        while (autopilot.roundsFinished() < target && frames < limit) {
            autopilot.BeforeFrame();
            const auto start = std::chrono::steady_clock::now();
            engine.Step(1.0f / 60.0f);
            const auto end = std::chrono::steady_clock::now();
            if (micros.size() < micros.capacity())
                micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            ++frames;
        }
        if (autopilot.roundsFinished() < target) {
            state.SkipWithError("a round of the autopilot did not end");
            break;
        }
    }
    engine.SetInputSource(nullptr);
    state.counters["rounds_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames_per_round"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["won"] = static_cast<double>(autopilot.roundsWon());
}
BENCHMARK(BM_AutopilotRoundLargestLevel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
