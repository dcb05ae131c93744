#include "engine/math/Random.h"

#include <cmath>
#include <mutex>
#include <random>

namespace engine {

namespace {

// xoshiro128**: small, fast, and statistically sound for a game; the state is four words.
struct Generator {
    std::mutex mutex;
    Random::State state;
    bool seeded = false;

    static std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

    void Seed(std::uint32_t seed) {
        // SplitMix64 spreads one seed over the four words (never all zero).
        std::uint64_t z = seed;
        for (auto& word : state.words) {
            z += 0x9E3779B97F4A7C15ull;
            std::uint64_t x = z;
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            word = static_cast<std::uint32_t>((x ^ (x >> 31)) >> 32);
        }
        seeded = true;
    }

    std::uint32_t Next() {
        if (!seeded) Seed(std::random_device{}());
        auto& s = state.words;
        const std::uint32_t result = Rotl(s[1] * 5, 7) * 9;
        const std::uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 11);
        return result;
    }
};

Generator& TheGenerator() {
    static Generator generator;
    return generator;
}

std::uint32_t Draw() {
    Generator& g = TheGenerator();
    std::lock_guard lock(g.mutex);
    return g.Next();
}

// 24 random bits over 2^24 - 1 steps: every float in [0, 1] on that grid, both ends included.
float UnitInclusive() { return static_cast<float>(Draw() >> 8) / 16777215.0f; }

float Signed() { return UnitInclusive() * 2.0f - 1.0f; }

}  // namespace

void Random::InitState(std::uint32_t seed) {
    Generator& g = TheGenerator();
    std::lock_guard lock(g.mutex);
    g.Seed(seed);
}

Random::State Random::GetState() {
    Generator& g = TheGenerator();
    std::lock_guard lock(g.mutex);
    if (!g.seeded) g.Seed(std::random_device{}());
    return g.state;
}

void Random::SetState(const State& state) {
    Generator& g = TheGenerator();
    std::lock_guard lock(g.mutex);
    g.state = state;
    // An all-zero state would only ever give zeros.
    if (state.words == std::array<std::uint32_t, 4>{}) g.state.words[0] = 1;
    g.seeded = true;
}

std::uint32_t Random::NextBits() { return Draw(); }

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Multiply-shift with rejection of the uneven low part, so every value is equally likely.
    const std::uint64_t threshold = (std::uint64_t{1} << 32) % span;
    std::uint64_t product;
    do {
        product = static_cast<std::uint64_t>(Draw()) * span;
    } while ((product & 0xFFFFFFFFull) < threshold);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(product >> 32));
}

float Random::Range(float min, float max) {
    const float t = UnitInclusive();
    // Written so that t = 0 gives min and t = 1 gives max exactly.
    return min * (1.0f - t) + max * t;
}

float Random::value() { return UnitInclusive(); }

Vector3 Random::insideUnitSphere() {
    for (;;) {
        const Vector3 p(Signed(), Signed(), Signed());
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        const Vector3 p(Signed(), Signed(), Signed());
        const float lengthSquared = p.x * p.x + p.y * p.y + p.z * p.z;
        // Too short a point has no reliable direction; inside the ball the directions are even.
        if (lengthSquared > 1e-4f && lengthSquared <= 1.0f) {
            const float length = std::sqrt(lengthSquared);
            return Vector3(p.x / length, p.y / length, p.z / length);
        }
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        const Vector2 p(Signed(), Signed());
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

}  // namespace engine
