#pragma once
// Damageable: the health module of every health entity, and DamageableAffects, the entity's
// timed status effects.
//
// Sections:
//   1. DamageType (what kind of hit; carried along, never changes the outcome)
//   2. DamageableAffects (status effects keyed by type and source)
//   3. Damageable (health, maximum, events, damage over time)
//
// Health and maximum are doubles. A new module has health 0 and so counts as dead until
// SetMaxHealth or SetHealth gives it health; characters do that at creation. The module saves
// nothing (its JSON is always empty): health is set up again from the owner's stats at every
// start.
//
// Timed parts (effect removals, damage ticks) are delayed calls of CInvoker, on real time:
// they run on while game time is paused or slowed.
//
// Main thread only. A handler of onDeath or onValueChanged may itself deal damage or change
// health: the module's state is updated before each event is raised.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "framework/persistence/EntityModule.h"
#include "framework/runtime/CInvoker.h"

namespace engine {
class SceneObject;
}

// ---- 1. DamageType ------------------------------------------------------------------------

// Damage::Type of the damage pipeline; declared here so the health module can take it.
enum class DamageType : std::int32_t { DEFAULT = 0, FIRE = 1, ICE = 2, EXPLOSION = 3, POISON = 4 };
std::span<const engine::EnumEntry> EnumNamesOf(DamageType);

// ---- 2. DamageableAffects -----------------------------------------------------------------

// The running status effects of one Damageable. Effects of one type from different sources
// coexist; the type is present until the last of them is gone, and only then is its end
// announced.
//
// Each affector's removal is a one-shot delayed call tagged with the affector's serial: a
// removal that fires late (after the affector was removed by hand, or after it was applied
// again and its countdown restarted) finds no affector with its serial and does nothing, so a
// stale timer can never cut a later effect short.
class DamageableAffects {
public:
    enum class Type : std::int32_t {
        ICED = 0,
        ON_FIRE = 1,
        STUNNED = 2,
        WEAKENED = 3,
        SLOWED = 4,
        POISONED = 5
    };

    struct Affector {
        engine::Ref<Tavik::Core::Entity> dealer;
        Type affect = Type::ICED;
        // Game time at which it was due to end when last applied; for inspection only.
        float expiry = 0.0f;
        double value = 0.0;
        std::string source;
        std::optional<Tavik::Core::CInvoker::CallHandle> timer;
        // Names this affector's current countdown; a removal carrying another serial is stale.
        std::uint64_t serial = 0;
    };

    engine::Event<Type> onBeginAffect;
    engine::Event<Type> onFinishAffect;
    // The running effects, in order of application.
    std::vector<Affector> affectors;

    DamageableAffects();
    ~DamageableAffects();
    DamageableAffects(const DamageableAffects&) = delete;
    DamageableAffects& operator=(const DamageableAffects&) = delete;

    // Applies or refreshes the effect of (affect, source) for `time` seconds of real time. A
    // refresh restarts the countdown and keeps the first application's dealer and value.
    void ApplyAffect(Tavik::Core::Entity* dealer, Type affect, float time, double affectValue = 0.0,
                     const std::string& source = "");
    bool HasAffect(Type affect) const;
    bool HasAffect(Type affect, std::string_view source) const;
    // The largest or smallest value of that type; 0 when there is none (check HasAffect first).
    double GetHighestAffectValue(Type affect) const;
    double GetLowestAffectValue(Type affect) const;
    // Removes the first affector of that type and source (or of that type, whatever its
    // source), cancels its countdown, announces the type's end when none of it remains, and
    // tells whether one was removed.
    bool RemoveAffect(Type affect, std::string_view source);
    bool RemoveAffect(Type affect);
    // Cancels every countdown, empties the list, then announces the end of each type that was
    // present, once, in order of first appearance.
    void RemoveAllAffects();
    // Announces the end of `affect` when no affector of it remains.
    void CheckAffectEnded(Type affect);

private:
    void RemoveAt(std::size_t index);
    // The removal call for the affector that carries `serial`.
    Tavik::Core::CInvoker::CallHandle ScheduleRemoval(float time, std::uint64_t serial);
    void RemoveBySerial(std::uint64_t serial);

    std::uint64_t nextSerial_ = 1;
    // Read by the removal calls: expired once this object is gone.
    std::shared_ptr<DamageableAffects*> self_;
};

std::span<const engine::EnumEntry> EnumNamesOf(DamageableAffects::Type);

namespace Tavik::Core {

// ---- 3. Damageable ------------------------------------------------------------------------

class Damageable : public EntityModule {
public:
    DamageableAffects affects;

    // Where the entity is (area damage), the colour of its floating damage numbers, where hit
    // effects and where damage numbers appear. Initialize sets them from the owner; a
    // character replaces them with its own.
    std::function<engine::Vector3()> GetPosition;
    std::function<engine::Color()> GetDamageNumberColor;
    std::function<engine::Vector3()> GetDamageEffectPosition;
    std::function<engine::Vector3()> GetDamageNumberPosition;

    // Health reached 0 through damage.
    engine::Event<> onDeath;
    // A heal left health equal to the maximum.
    engine::Event<> onFullyHealed;
    // After every accepted hit: the amount and the attacker (or null).
    engine::Event<double, engine::SceneObject*> onTakeDamage;
    // After every change of health or maximum.
    engine::Event<> onValueChanged;

    bool isInvincible = false;
    double health = 0;
    double maxHealth = 0;
    // Running damage-over-time calls by source.
    std::map<std::string, CInvoker::CallHandle> dotTimers;

    void Fields(engine::FieldVisitor& v) override;

    // Sets the owner and the four providers: the owner's position, opaque red, and the
    // owner's position one unit up for effects and numbers.
    void Initialize(Entity* entity) override;

    bool isDead() const { return health <= 0; }
    // The maximum is 0, or health over maximum (as a float) is at least 1.
    bool isFull() const;
    // Health over maximum; 1 when the maximum is 0.
    float dt() const;

    // Maximum = max; with alsoSetHP also health = max (else health is left unclamped).
    void SetMaxHealth(double max, bool alsoSetHP = true);
    // Health = amount limited to 0..maximum.
    void SetHealth(double amount);
    // Health += amount limited to 0..maximum; onFullyHealed when that leaves it at the maximum.
    void Heal(double amount);
    // Refused (false, nothing raised) while dead or invincible. Otherwise health falls by
    // `amount` (a negative amount heals, up to the maximum), onValueChanged and onTakeDamage
    // are raised, then onDeath when health reached 0. True when this hit left health at 0.
    bool TakeDamage(double amount, engine::SceneObject* attacker = nullptr,
                    DamageType type = DamageType::DEFAULT);
    // floor(time / frequency) ticks, one every `frequency` seconds of real time, each dealing
    // time x dps / ticks. A source whose series still runs gets the new ticks added to it at
    // its own strength. Nothing happens for no tick at all, or for a frequency that is not a
    // positive number.
    void TakeDamageOverTime(engine::SceneObject* dealer, double dps, float time, float frequency = 0.5f,
                            DamageType type = DamageType::DEFAULT, const std::string& source = "");

    static double Clamp(double d, double min, double max);
};

}  // namespace Tavik::Core
