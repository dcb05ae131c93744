// ParticleSystem: emission, ageing and stopping.
//
// Sections:
//   1. Names and registration
//   2. Play, stop, pause, clear, emit (with or without the child systems)
//   3. Simulation step
//   4. Stop actions

#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Guard.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::ParticleSystem, engine::Component);

namespace engine {

// ---- 1. Names and registration ------------------------------------------------------------

namespace {

// A hard ceiling on particles per system whatever the data says, so a wrong number in an
// effect cannot take the memory of the device.
constexpr int kParticleCeiling = 100000;
// A duration shorter than this is taken as this long, so a looping system always moves on.
constexpr double kMinDuration = 0.001;
// Loops of the duration one step may run through (a huge step on a short duration).
constexpr int kMaxLoopsPerStep = 1000;
// Slack for sums of rounded steps: a time or particle count that should land on a limit may fall
// just short of it, and without this the event would slip to the next step.
constexpr double kTimeEpsilon = 1e-6;

// Turns NaN, infinite and negative values from the data into 0. Step also uses it for the emission
// rate, where 0 means no emission over time.
double SafeSeconds(double s) { return std::isfinite(s) && s > 0.0 ? s : 0.0; }

}  // namespace

// The numbers must match the enumerator order in the header. The table is static, so the returned
// span stays valid; the argument only selects the overload.
std::span<const EnumEntry> EnumNamesOf(ParticleSystemStopAction) {
    static constexpr EnumEntry names[] = {{"None", 0}, {"Disable", 1}, {"Destroy", 2}, {"Callback", 3}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(ParticleSystemSimulationSpace) {
    static constexpr EnumEntry names[] = {{"Local", 0}, {"World", 1}};
    return names;
}

// Covers the saved settings only. Run-time state such as the particles and the clock is left out,
// and PlaySelf sets the clock up anew.
void ParticleSystem::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("duration", duration);
    v("loop", loop);
    v("playOnAwake", playOnAwake);
    v("startLifetime", startLifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("startColor", startColor);
    v("maxParticles", maxParticles);
    v("rateOverTime", rateOverTime);
    v("bursts", bursts);
    v("stopAction", stopAction);
    v("simulationSpace", simulationSpace);
    v("simulationSpeed", simulationSpeed);
    v("useUnscaledTime", useUnscaledTime);
    v("randomSeed", randomSeed);
}

// A negative maxParticles counts as 0, and 250000 is cut to 100000.
int ParticleSystem::Capacity() const { return std::clamp(maxParticles, 0, kParticleCeiling); }

float ParticleSystem::NextRandom() {
    // xorshift32: small, fast and the same on every machine.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Keeps the top 24 bits, as many as a float holds exactly, and divides by 2^24, so the result
    // can never round up to 1.
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

// ---- 2. Play, stop, pause, clear, emit --------------------------------------------------------

template <class F>
void ParticleSystem::ForEachSystem(bool withChildren, F&& fn) {
    if (!withChildren || !sceneObject()) {
        fn(*this);
        return;
    }
    // Held by handle: a stop action may destroy a system (and outside a frame at once).
    std::vector<Ref<ParticleSystem>> systems;
    for (ParticleSystem* s : sceneObject()->GetComponentsInChildren<ParticleSystem>()) systems.emplace_back(s);
    // A system destroyed by an earlier call in this loop gives a null handle and is skipped.
    for (const Ref<ParticleSystem>& s : systems)
        if (ParticleSystem* system = s.Get()) fn(*system);
}

void ParticleSystem::Play(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& s) { s.PlaySelf(); });
}

// Resumes when paused in mid-run, keeping clock, carry and burst counts; a system paused while
// Stopping goes on dying out. In other cases, including a pause taken while stopped, it restarts
// from time 0.
void ParticleSystem::PlaySelf() {
    if (state_ == State::Paused && pausedFrom_ != State::Stopped) {
        state_ = pausedFrom_;
        return;
    }
    state_ = State::Playing;
    emitting_ = true;
    time_ = 0.0;
    emitCarry_ = 0.0;
    burstCyclesDone_.assign(bursts.size(), 0);
    // The seed must not be 0, because xorshift would then return 0 for ever. Reseeding here makes
    // every restart draw the same sequence for the same seed.
    rng_ = randomSeed != 0 ? randomSeed : 0x9E3779B9u;
    particles_.reserve(static_cast<std::size_t>(Capacity()));
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForEachSystem(withChildren, [behavior](ParticleSystem& s) { s.StopSelf(behavior); });
}

void ParticleSystem::StopSelf(ParticleSystemStopBehavior behavior) {
    // Looks through a pause, so stopping a paused system acts on the state it was paused from.
    const State from = state_ == State::Paused ? pausedFrom_ : state_;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) particles_.clear();
    // An already stopped system only loses its pause; its stop action does not run a second time.
    if (from == State::Stopped) {
        state_ = State::Stopped;
        return;
    }
    emitting_ = false;
    state_ = State::Stopping;
    // With no particles left the stop action runs at once, which is why the clearing comes first.
    // Otherwise Step finishes the stop when the last particle dies.
    if (particles_.empty()) FinishStop();
}

void ParticleSystem::Pause(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& s) {
        // A second pause must not overwrite pausedFrom_ with Paused, or PlaySelf would restore
        // Paused and the system could not resume.
        if (s.state_ == State::Paused) return;
        s.pausedFrom_ = s.state_;
        s.state_ = State::Paused;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& s) {
        s.particles_.clear();
        // A Stopping system was waiting only for its particles, so it ends here, stop action
        // included.
        if (s.state_ == State::Stopping) s.FinishStop();
    });
}

void ParticleSystem::Emit(int count) {
    const int room = Capacity() - particleCount();
    // With a capacity of 1000 and 990 alive, a count of 30 emits 10. A negative count, or a
    // capacity lowered below the live number, emits nothing.
    const int n = std::min(count, room);
    for (int i = 0; i < n; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    if (particleCount() >= Capacity()) return;
    Particle p;
    if (simulationSpace == ParticleSystemSimulationSpace::World && transform()) p.position = transform()->position();
    const float speed = std::isfinite(startSpeed) ? startSpeed : 0.0f;
    // The fixed y of 1 keeps the vector from having zero length, so it can be normalized, and
    // sends particles upwards. These draws share one sequence with the burst counts, so a change
    // in how many are taken alters later bursts too.
    const Vector3 direction = Vector3(NextRandom() * 2.0f - 1.0f, 1.0f, NextRandom() * 2.0f - 1.0f).normalized();
    p.velocity = direction * speed;
    // A lifetime of 0 makes the particle die at the next Age.
    p.lifetime = std::isfinite(startLifetime) && startLifetime > 0.0f ? startLifetime : 0.0f;
    p.size = std::isfinite(startSize) ? startSize : 0.0f;
    p.color = startColor;
    particles_.push_back(p);
}

// simulationSpeed is applied in OnFrame, so it has no effect here. A paused system does not
// advance.
void ParticleSystem::Simulate(float seconds, bool withChildren) {
    const double dt = SafeSeconds(seconds);
    ForEachSystem(withChildren, [dt](ParticleSystem& s) { s.Step(dt); });
}

// ---- 3. Simulation step -------------------------------------------------------------------

void ParticleSystem::Age(double seconds) {
    const auto dt = static_cast<float>(seconds);
    for (Particle& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    // Particles move before the check; with a lifetime of 5 and steps of 0.5 one is removed in the
    // tenth step.
    std::erase_if(particles_, [](const Particle& p) { return p.age + kTimeEpsilon >= p.lifetime; });
}

void ParticleSystem::Step(double seconds) {
    if (state_ == State::Paused || seconds <= 0.0) return;
    // Particles emitted in this step start at its end, so they age from the next one.
    Age(seconds);
    if (state_ == State::Playing && emitting_) {
        const double length = std::max(kMinDuration, SafeSeconds(duration));
        const double rate = SafeSeconds(rateOverTime);
        double remaining = seconds;
        int loops = 0;
        // Each pass covers the part of the step that fits in the current duration. With duration
        // 5, time_ 4.9 and a step of 0.3, the first pass runs 4.9 to 5 and, when looping, the
        // second runs 0 to 0.2.
        while (remaining > 0.0 && emitting_) {
            const double t0 = time_;
            const double t1 = std::min(length, t0 + remaining);
            emitCarry_ += rate * (t1 - t0);
            // The fraction is carried over: at rate 10 and 60 steps a second each step adds about
            // 0.167, so every sixth step emits one particle.
            const double whole = std::floor(emitCarry_ + kTimeEpsilon);
            if (whole > 0.0) {
                // The epsilon can round the carry up to a whole number, which would leave it
                // slightly negative.
                emitCarry_ = std::max(0.0, emitCarry_ - whole);
                // Limited before the cast, since converting a double too large for int is
                // undefined.
                Emit(static_cast<int>(std::min(whole, static_cast<double>(kParticleCeiling))));
            }
            // Game code may change `bursts` while the system plays; added entries start with no
            // cycles done.
            if (burstCyclesDone_.size() != bursts.size()) burstCyclesDone_.resize(bursts.size(), 0);
            for (std::size_t b = 0; b < bursts.size(); ++b) {
                const ParticleBurst& burst = bursts[b];
                const double interval = std::max(kMinDuration, SafeSeconds(burst.repeatInterval));
                const double start = std::isfinite(burst.time) ? std::max(0.0, static_cast<double>(burst.time)) : 0.0;
                // Fires the cycles due by t1. With time 1, interval 0.5 and three cycles they fall
                // at 1, 1.5 and 2, so a pass from 0.9 to 1.6 fires two. The stored count, not t0,
                // prevents a cycle from firing twice.
                for (;;) {
                    const int done = burstCyclesDone_[b];
                    if (burst.cycleCount > 0 && done >= burst.cycleCount) break;
                    const double at = start + done * interval;
                    if (at > length + kTimeEpsilon || at > t1 + kTimeEpsilon) break;
                    burstCyclesDone_[b] = done + 1;
                    const int low = std::max(0, std::min(burst.minCount, burst.maxCount));
                    const int high = std::max(0, std::max(burst.minCount, burst.maxCount));
                    // Both ends can be drawn: for 10 to 20 a draw of 0.5 gives 10 + int(5.5) = 15.
                    // The min below guards against the float product rounding up past the range.
                    const int count = low + static_cast<int>(NextRandom() * static_cast<float>(high - low + 1));
                    Emit(std::min(count, high));
                }
            }
            remaining -= t1 - t0;
            time_ = t1;
            if (time_ + kTimeEpsilon < length) break;
            if (loop && ++loops < kMaxLoopsPerStep) {
                // A new loop rewinds the clock and rearms the bursts; emitCarry_ is kept, so the
                // rate runs on evenly across the seam.
                time_ = 0.0;
                std::fill(burstCyclesDone_.begin(), burstCyclesDone_.end(), 0);
            } else {
                emitting_ = false;
            }
        }
    }
    // A system that has stopped emitting is stopped once its last particle is gone.
    if ((state_ == State::Playing && !emitting_) || state_ == State::Stopping) {
        // Kept last in the step, because the stop action may destroy this system.
        if (particles_.empty()) FinishStop();
    }
}

void ParticleSystem::OnEnabled() {
    if (playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisabled() {
    // An inactive system shows nothing and reports nothing.
    particles_.clear();
    // Set directly and not through FinishStop, so that no stop action runs.
    state_ = State::Stopped;
    emitting_ = false;
}

void ParticleSystem::OnFrame() {
    const float dt = useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    // A negative or non-finite speed becomes 0, and Step then does nothing.
    const double speed = std::isfinite(simulationSpeed) ? std::max(0.0f, simulationSpeed) : 0.0;
    Step(static_cast<double>(dt) * speed);
}

// ---- 4. Stop actions ------------------------------------------------------------------------

void ParticleSystem::FinishStop() {
    // The state is settled before the action runs, so a listener that calls Play from its callback
    // is not overwritten afterwards.
    state_ = State::Stopped;
    emitting_ = false;
    SceneObject* object = sceneObject();
    if (!object) return;
    switch (stopAction) {
        case ParticleSystemStopAction::None:
            return;
        case ParticleSystemStopAction::Disable:
            object->SetActive(false);
            return;
        case ParticleSystemStopAction::Destroy:
            Destroy(object);
            return;
        case ParticleSystemStopAction::Callback: {
            // Handles again, as one listener may destroy another. The listener interface is not a
            // Component, hence the casts both ways.
            std::vector<Ref<Component>> listeners;
            for (ParticleSystemStoppedListener* l : object->GetComponents<ParticleSystemStoppedListener>())
                listeners.emplace_back(dynamic_cast<Component*>(l));
            for (const Ref<Component>& ref : listeners) {
                auto* listener = dynamic_cast<ParticleSystemStoppedListener*>(ref.Get());
                if (!listener) continue;
                Guard("OnParticleSystemStopped", [&] { listener->OnParticleSystemStopped(); });
            }
            return;
        }
    }
}

}  // namespace engine
