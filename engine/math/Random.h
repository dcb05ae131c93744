#pragma once
// Random: the one random number generator of the engine. Seeded, it gives the same sequence
// on every machine (its own generator and its own mapping to ranges, no library
// distributions), so tests and replays can fix the order of draws. Safe from any thread;
// draws from several threads interleave in no fixed order.

#include <array>
#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Random {
public:
    // The generator's whole state, to save and restore a sequence.
    struct State {
        std::array<std::uint32_t, 4> words{};
        friend bool operator==(const State&, const State&) = default;
    };

    // Restarts the sequence from `seed`. Until the first call the generator is seeded from
    // the operating system's random source.
    static void InitState(std::uint32_t seed);
    static State GetState();
    static void SetState(const State& state);

    // An integer in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // A float in [min, max], both ends included (max < min is allowed and mirrors).
    static float Range(float min, float max);
    // A float in [0, 1], both ends included.
    static float value();

    // A point inside (or on) the unit sphere, and a point on it.
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    // A point inside (or on) the unit circle.
    static Vector2 insideUnitCircle();

    // The next raw 32 bits of the sequence.
    static std::uint32_t NextBits();
};

}  // namespace engine
