#pragma once
// Damage: one hit (base amount, critical hits, area damage, fire and ice), dealt with the
// dealer's stats through DealDamage, which returns what happened.
//
// The pipeline, in order (stat-driven steps only with a dealer that has combinedStats and a
// target; stats read by value, an absent stat is 0):
//   1. a damage instance already dealt is refused (an error, an empty result);
//   2. life steal ("life.steal" %), stun ("stun.chance" %, 2 s), weaken ("weaken", 5 s),
//      critical ("critical.chance" %, x 10 x (1 + "critical.damage" / 100)), double damage
//      ("double.damage.chance" %);
//   3. a WEAKENED dealer deals (100 - its highest WEAKENED value) percent;
//   4. the target takes the base damage, then may catch fire and may be iced;
//   5. with an area radius, each damageable whose hit boxes lie in the sphere may take the
//      area damage, once per damageable however many hit boxes it has;
//   6. the instance is marked dealt.
// Every roll draws one uniform float from `RandomRange` (the engine's seeded generator unless a
// test scripts it), only when its check is reached, in the order above.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "framework/persistence/Damageable.h"

namespace engine {
class Collider;
}

class GameCharacter;

class Damage {
public:
    using Type = DamageType;

    struct Result {
        bool isCritical = false;
        // The damageables this hit killed, each once.
        std::vector<engine::Ref<Tavik::Core::Damageable>> killed;
    };

    static constexpr std::size_t kMaxAreaColliders = 128;

    double baseDamage = 0;
    bool allowCritical = true;
    double aoeDamage = 0;
    // World units; 0 or less: no area stage.
    float aoeRadius = 0;
    // Chance, 0..1, per damageable in the area.
    float aoeChance = 0;
    double fireDPS = 0;
    float fireTime = 0;
    float fireChance = 1;
    double iceSlowPercent = 0;
    float iceTime = 0;
    float iceChance = 1;
    std::string dotSource = "weapon";
    bool showNumbers = true;
    // Set once the instance was dealt; a dealt instance is refused.
    bool dirty = false;

    // One buffer for every area query, made once, so an area hit allocates no collider array.
    static inline std::array<engine::Collider*, kMaxAreaColliders> damageResults{};

    // The uniform float source of the rolls, both ends included.
    static inline std::function<float(float min, float max)> RandomRange;

    Damage() = default;
    explicit Damage(double amount) : baseDamage(amount) {}

    void Fields(engine::FieldVisitor& v);

    // Deals `damage` from `dealer` (or none) at `hitPosition` to `target` (or none).
    static Result DealDamage(GameCharacter* dealer, Damage& damage, engine::Vector3 hitPosition,
                             Tavik::Core::Damageable* target = nullptr);
};
