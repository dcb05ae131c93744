/*
 * Keeps an entity's health and its timed status effects, handing all timing to CInvoker as
 * cancelable delayed calls. Direct hits and damage-over-time ticks both go through TakeDamage,
 * which changes health first and raises events afterwards. Effects live in one list: ApplyAffect
 * adds or refreshes an entry, and the removal methods take entries out before announcing the end
 * of a type. The delayed calls refer to their target through references that can expire, so a call
 * that fires after its target has gone does nothing.
 */
#include "framework/persistence/Damageable.h"

// Sections:
//   1. Registration and enums
//   2. DamageableAffects
//   3. Damageable: health
//   4. Damageable: damage over time

#include <cmath>
#include <limits>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/persistence/Entity.h"

ENGINE_REGISTER(Tavik::Core::Damageable, Tavik::Core::EntityModule);

// ---- 1. Registration and enums ----------------------------------------------------------

std::span<const engine::EnumEntry> EnumNamesOf(DamageType) {
    static constexpr engine::EnumEntry names[] = {
        {"DEFAULT", 0}, {"FIRE", 1}, {"ICE", 2}, {"EXPLOSION", 3}, {"POISON", 4}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(DamageableAffects::Type) {
    static constexpr engine::EnumEntry names[] = {{"ICED", 0},     {"ON_FIRE", 1}, {"STUNNED", 2},
                                                  {"WEAKENED", 3}, {"SLOWED", 4},  {"POISONED", 5}};
    return names;
}

// ---- 2. DamageableAffects ---------------------------------------------------------------

DamageableAffects::DamageableAffects() : self_(std::make_shared<DamageableAffects*>(this)) {}

DamageableAffects::~DamageableAffects() {
    // The pending removals find nothing to act on once the token is gone; they are cancelled
    // as well so they do not linger in the scheduler.
    self_.reset();
    for (const Affector& affector : affectors)
        if (affector.timer) affector.timer->Cancel();
}

Tavik::Core::CInvoker::CallHandle DamageableAffects::ScheduleRemoval(float time, std::uint64_t serial) {
    // The call holds a weak token, so it neither keeps this object alive nor reaches it after
    // destruction. Copying is deleted, which keeps the raw pointer inside the token correct for
    // the object's whole life.
    std::weak_ptr<DamageableAffects*> alive = self_;
    return Tavik::Core::CInvoker::InvokeDelayedCancelable(
        [alive, serial] {
            if (auto self = alive.lock()) (*self)->RemoveBySerial(serial);
        },
        time, 1);
}

void DamageableAffects::ApplyAffect(Tavik::Core::Entity* dealer, Type affect, float time, double affectValue,
                                    const std::string& source) {
    const float expiry = engine::Time::time() + time;
    for (Affector& affector : affectors) {
        // Type and source must both match: ICED from "a" applied twice keeps one entry with a
        // restarted countdown, while ICED from "b" gets an entry and a countdown of its own.
        if (affector.affect != affect || affector.source != source) continue;
        // A refresh: a new countdown under a new serial, so the old one is harmless even if
        // its cancel comes too late to stop it.
        if (affector.timer) affector.timer->Cancel();
        affector.serial = nextSerial_++;
        affector.timer = ScheduleRemoval(time, affector.serial);
        affector.expiry = expiry;
        return;
    }
    // Has to be read before the push below; afterwards HasAffect would be true every time and no
    // beginning would be announced.
    const bool existed = HasAffect(affect);
    Affector added;
    added.dealer = dealer;
    added.affect = affect;
    added.expiry = expiry;
    added.value = affectValue;
    added.source = source;
    added.serial = nextSerial_++;
    added.timer = ScheduleRemoval(time, added.serial);
    affectors.push_back(std::move(added));
    if (!existed) onBeginAffect(affect);
}

bool DamageableAffects::HasAffect(Type affect) const {
    for (const Affector& affector : affectors)
        if (affector.affect == affect) return true;
    return false;
}

bool DamageableAffects::HasAffect(Type affect, std::string_view source) const {
    for (const Affector& affector : affectors)
        if (affector.affect == affect && affector.source == source) return true;
    return false;
}

double DamageableAffects::GetHighestAffectValue(Type affect) const {
    bool found = false;
    double highest = 0.0;
    for (const Affector& affector : affectors) {
        if (affector.affect != affect) continue;
        // The first match replaces the initial 0 whatever its sign, so a lone value of -2 yields
        // -2 and not 0.
        if (!found || affector.value > highest) highest = affector.value;
        found = true;
    }
    return highest;
}

double DamageableAffects::GetLowestAffectValue(Type affect) const {
    bool found = false;
    double lowest = 0.0;
    for (const Affector& affector : affectors) {
        if (affector.affect != affect) continue;
        // Without `found`, the values 3 and 5 would yield the initial 0 instead of 3.
        if (!found || affector.value < lowest) lowest = affector.value;
        found = true;
    }
    return lowest;
}

void DamageableAffects::RemoveAt(std::size_t index) {
    // Copied out first, because the erase below destroys the entry while CheckAffectEnded still
    // needs its type.
    const Type affect = affectors[index].affect;
    if (affectors[index].timer) affectors[index].timer->Cancel();
    affectors.erase(affectors.begin() + static_cast<std::ptrdiff_t>(index));
    CheckAffectEnded(affect);
}

bool DamageableAffects::RemoveAffect(Type affect, std::string_view source) {
    for (std::size_t i = 0; i < affectors.size(); ++i) {
        if (affectors[i].affect == affect && affectors[i].source == source) {
            // The loop must not go on after this: the erase shifts later entries, and a handler of
            // onFinishAffect may change the list again.
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

bool DamageableAffects::RemoveAffect(Type affect) {
    for (std::size_t i = 0; i < affectors.size(); ++i) {
        if (affectors[i].affect == affect) {
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

void DamageableAffects::RemoveBySerial(std::uint64_t serial) {
    for (std::size_t i = 0; i < affectors.size(); ++i) {
        if (affectors[i].serial == serial) {
            // The call that fires is this one: nothing left to cancel.
            affectors[i].timer.reset();
            RemoveAt(i);
            return;
        }
    }
}

void DamageableAffects::RemoveAllAffects() {
    std::vector<Type> present;
    for (const Affector& affector : affectors) {
        if (affector.timer) affector.timer->Cancel();
        bool seen = false;
        // Entries of ICED, SLOWED, ICED leave ICED, SLOWED in `present`, so ICED is announced
        // once.
        for (Type type : present) seen = seen || type == affector.affect;
        if (!seen) present.push_back(affector.affect);
    }
    // Emptied before any event, so handlers do not find the old entries. The loop below walks the
    // local list, which an effect applied by a handler cannot disturb.
    affectors.clear();
    for (Type type : present) onFinishAffect(type);
}

void DamageableAffects::CheckAffectEnded(Type affect) {
    // No record of earlier presence is kept, so a call for a type that was never applied raises
    // the event as well.
    if (!HasAffect(affect)) onFinishAffect(affect);
}

namespace Tavik::Core {

// ---- 3. Damageable: health --------------------------------------------------------------

void Damageable::Fields(engine::FieldVisitor& v) {
    EntityModule::Fields(v);
    v("isInvincible", isInvincible);
    v("health", health);
    v("maxHealth", maxHealth);
}

void Damageable::Initialize(Entity* entity) {
    EntityModule::Initialize(entity);
    // The providers below may be called after the owner is gone, so they capture a Ref and not the
    // raw pointer. Without an owner the position is zero, and effects and numbers appear one unit
    // above that.
    engine::Ref<Entity> owner(entity);
    auto ownerPosition = [owner] {
        Entity* e = owner.Get();
        return e ? e->transform()->position() : engine::Vector3::zero();
    };
    GetPosition = ownerPosition;
    GetDamageNumberColor = [] { return engine::Color(1, 0, 0, 1); };
    GetDamageEffectPosition = [ownerPosition] { return ownerPosition() + engine::Vector3::up(); };
    GetDamageNumberPosition = [ownerPosition] { return ownerPosition() + engine::Vector3::up(); };
}

bool Damageable::isFull() const {
    if (maxHealth == 0) return true;
    // The cast to float rounds, so health a hair below the maximum counts as full: 999999999 of
    // 1000000000 becomes exactly 1.
    return static_cast<float>(health / maxHealth) >= 1.0f;
}

float Damageable::dt() const {
    if (maxHealth == 0) return 1.0f;
    return static_cast<float>(health / maxHealth);
}

void Damageable::SetMaxHealth(double max, bool alsoSetHP) {
    maxHealth = max;
    // Lowering the maximum from 100 to 50 without alsoSetHP leaves health at 100 and dt() at 2
    // until SetHealth, Heal or an accepted hit clamps it.
    if (alsoSetHP) health = max;
    onValueChanged.Invoke();
}

void Damageable::SetHealth(double amount) {
    // While the maximum is still 0 every positive amount is cut to 0, so SetMaxHealth has to come
    // first.
    health = Clamp(amount, 0, maxHealth);
    onValueChanged.Invoke();
}

void Damageable::Heal(double amount) {
    health = Clamp(health + amount, 0, maxHealth);
    onValueChanged.Invoke();
    // Exact comparison works because Clamp returns the maximum itself on overshoot: 90 + 20 of 100
    // gives exactly 100. Health is read after onValueChanged, so damage dealt by a handler there
    // prevents this event.
    if (health == maxHealth) onFullyHealed.Invoke();
}

bool Damageable::TakeDamage(double amount, engine::SceneObject* attacker, DamageType /*type*/) {
    if (health <= 0 || isInvincible) return false;
    // A hit of 50 on health 30 gives -20, cut to 0; onTakeDamage still reports the full 50.
    health = Clamp(health - amount, 0, maxHealth);
    // What this hit did is decided now: a handler below may heal or revive the entity, and
    // the caller still learns that this hit was the killing one.
    const bool killed = health <= 0;
    // Handlers may destroy this module or the attacker. Both are tracked from here, and no member
    // may be touched once `self` is empty.
    engine::Ref<Damageable> self(this);
    engine::ObjectRef attackerRef(attacker);
    onValueChanged.Invoke();
    if (!self) return killed;
    onTakeDamage.Invoke(amount, attackerRef ? attacker : nullptr);
    if (!self) return killed;
    if (killed) onDeath.Invoke();
    return killed;
}

double Damageable::Clamp(double d, double min, double max) {
    if (d < min) return min;
    if (d > max) return max;
    return d;
}

// ---- 4. Damageable: damage over time ----------------------------------------------------

void Damageable::TakeDamageOverTime(engine::SceneObject* dealer, double dps, float time, float frequency,
                                    DamageType type, const std::string& source) {
    // A frequency of 0 (or a non-number) would divide by zero and turn infinity into a tick
    // count; time / frequency beyond the 32-bit range cannot be counted either.
    const float ratio = time / frequency;
    if (!(frequency > 0.0f) || !std::isfinite(ratio) ||
        ratio >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
        engine::Debug::LogWarning("Damage over time from \"" + source +
                                  "\" was refused: its duration and frequency give no countable ticks");
        return;
    }
    const std::int32_t ticks = static_cast<std::int32_t>(std::floor(ratio));

    // Handles that are no longer valid go first, so the lookup below finds only series that can
    // still take more ticks.
    for (auto it = dotTimers.begin(); it != dotTimers.end();) {
        if (!it->second.IsValid()) {
            it = dotTimers.erase(it);
        } else {
            ++it;
        }
    }
    // No tick at all deals nothing (and would divide by zero below); a running series of
    // this source gets no further ticks.
    if (ticks <= 0) return;

    if (auto running = dotTimers.find(source); running != dotTimers.end()) {
        // Only the tick count grows; dealer, type, frequency and damage per tick stay those of the
        // first call. Four ticks added to a series of 6.25 add 25, whatever the new dps.
        running->second.AddRepetitions(ticks);
        return;
    }
    // The whole of time x dps is spread over the whole ticks: 1.25 seconds at 10 dps, one tick per
    // 0.5 seconds, gives floor(2.5) = 2 ticks of 6.25.
    const double perTick = static_cast<double>(time) * dps / ticks;
    engine::Ref<Damageable> self(this);
    engine::Ref<engine::SceneObject> by(dealer);
    CInvoker::CallHandle handle = CInvoker::InvokeDelayedCancelable(
        [self, by, perTick, type] {
            // A tick that meets a dead or invincible target is refused by TakeDamage but does not
            // stop the series.
            if (Damageable* target = self.Get()) target->TakeDamage(perTick, by.Get(), type);
        },
        frequency, ticks);
    dotTimers.insert_or_assign(source, std::move(handle));
}

}  // namespace Tavik::Core
