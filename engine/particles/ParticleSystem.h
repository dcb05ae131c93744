#pragma once
// ParticleSystem: emits particles over time and in bursts and lets them die after their
// lifetime. Headless the particles are not drawn, but their number, ages and simple motion are
// simulated exactly and deterministically (a per-system seeded generator, never the game's
// Random), so effects, pools and stop callbacks behave as they would on screen.
//
// Sections:
//   1. Settings (bursts, stop action, spaces)
//   2. ParticleSystem
//
// Life of a system: Play starts it (and its child systems, by default); it emits for
// `duration` seconds, again and again with `loop`; it stops emitting at the end of a
// non-looping duration or on Stop, and is stopped once its last particle has died. At that
// moment its stop action runs: nothing, deactivate its object, destroy its object, or call
// OnParticleSystemStopped on the ParticleSystemStoppedListener components of its object.
// Stop with StopEmittingAndClear removes the particles and stops at once. A system with
// playOnAwake plays whenever it becomes enabled and active; deactivating it clears it silently.
// Systems advance in their frame callback by the scaled (or, with useUnscaledTime, unscaled)
// frame time times simulationSpeed.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

// ---- 1. Settings ------------------------------------------------------------------------------

struct ParticleBurst {
    float time = 0.0f;  // seconds into the duration
    int minCount = 30;
    int maxCount = 30;  // the count is drawn from minCount..maxCount
    int cycleCount = 1;  // 0: every repeatInterval until the duration ends
    float repeatInterval = 0.01f;

    ParticleBurst() = default;
    ParticleBurst(float t, int count) : time(t), minCount(count), maxCount(count) {}
    ParticleBurst(float t, int count, int cycles, float interval)
        : time(t), minCount(count), maxCount(count), cycleCount(cycles), repeatInterval(interval) {}

    void Fields(FieldVisitor& v) {
        v("time", time);
        v("minCount", minCount);
        v("maxCount", maxCount);
        v("cycleCount", cycleCount);
        v("repeatInterval", repeatInterval);
    }
};

enum class ParticleSystemStopAction { None, Disable, Destroy, Callback };
std::span<const EnumEntry> EnumNamesOf(ParticleSystemStopAction);

enum class ParticleSystemStopBehavior { StopEmitting, StopEmittingAndClear };

enum class ParticleSystemSimulationSpace { Local, World };
std::span<const EnumEntry> EnumNamesOf(ParticleSystemSimulationSpace);

// Implemented by components that want to know when a system with the Callback stop action on
// their object has stopped.
class ParticleSystemStoppedListener {
public:
    virtual ~ParticleSystemStoppedListener() = default;
    virtual void OnParticleSystemStopped() = 0;
};

// ---- 2. ParticleSystem ------------------------------------------------------------------------

class ParticleSystem : public Component {
public:
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 1.0f;
        Color color;
    };

    // Saved settings.
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    int maxParticles = 1000;
    float rateOverTime = 10.0f;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    float simulationSpeed = 1.0f;
    bool useUnscaledTime = false;
    std::uint32_t randomSeed = 0;

    void Fields(FieldVisitor& v) override;

    // Starts (or restarts) from the beginning of the duration; particles alive stay.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    // Removes every particle (the system keeps its state).
    void Clear(bool withChildren = true);
    // Emits `count` particles at once, playing or not (capped by maxParticles).
    void Emit(int count);
    // Moves the system on by `seconds` of its own time (as frames would, before simulationSpeed).
    void Simulate(float seconds, bool withChildren = true);

    // Playing: from Play until it stops emitting by Stop, or until its last particle dies at
    // the end of a non-looping duration. After Stop it is neither playing nor stopped while its
    // particles live out; stopped once they are gone.
    bool isPlaying() const { return state_ == State::Playing; }
    bool isEmitting() const { return state_ == State::Playing && emitting_; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isStopped() const { return state_ == State::Stopped; }
    // Emitting, or particles still alive.
    bool IsAlive() const { return isEmitting() || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current duration.
    float time() const { return static_cast<float>(time_); }
    std::span<const Particle> particles() const { return particles_; }

    // The largest count of the first burst, 0 when there is none.
    int FirstBurstMaxCount() const { return bursts.empty() ? 0 : bursts.front().maxCount; }

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

private:
    enum class State { Stopped, Playing, Stopping, Paused };

    template <class F>
    void ForEachSystem(bool withChildren, F&& fn);
    void PlaySelf();
    void StopSelf(ParticleSystemStopBehavior behavior);
    void Step(double seconds);
    void EmitOne();
    void Age(double seconds);
    void FinishStop();
    float NextRandom();  // in [0, 1)
    int Capacity() const;

    State state_ = State::Stopped;
    bool emitting_ = false;
    State pausedFrom_ = State::Stopped;
    double time_ = 0.0;
    double emitCarry_ = 0.0;
    std::vector<int> burstCyclesDone_;
    std::vector<Particle> particles_;
    std::uint32_t rng_ = 0;
};

}  // namespace engine
