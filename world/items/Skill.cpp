/*
 * Runs a skill's cast cycle and answers how much of its cooldown and duration has passed. A cast
 * clears isReady, sets isActive and stamps lastCastTime, then runs the effect, raises onCast and
 * starts two timers that later raise onFinish and onReady. The time readings are worked out from
 * lastCastTime on each call, whereas the two flags change here only in Cast and its timers.
 * ResetCooldown therefore moves the readings but not the flags.
 */
#include "world/items/Skill.h"

// Sections:
//   1. Registration and fields
//   2. Stats
//   3. Time readings
//   4. Casting

#include <algorithm>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "framework/runtime/SimpleTimer.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/items/SkillExecutable.h"

ENGINE_REGISTER(Skill, Tavik::Core::BaseScriptableType);

// ---- 1. Registration and fields ---------------------------------------------------------

std::span<const engine::EnumEntry> EnumNamesOf(Skill::CastType) {
    static constexpr engine::EnumEntry names[] = {{"TARGET", 0}, {"INSTANT", 1}};
    return names;
}

Skill::Skill() { Skill::OnEnabled(); }
Skill::~Skill() = default;

// The cast state (lastCastTime, isReady, isActive) and the built stats are not visited;
// UpdateStats makes the stats again from fixedStats.
void Skill::Fields(engine::FieldVisitor& v) {
    BaseScriptableType::Fields(v);
    v("icon", icon);
    v("template", template_);
    v("name", name);
    v("description", description);
    v("levelLock", levelLock);
    v("baseDuration", baseDuration);
    v("baseCooldownTime", baseCooldownTime);
    v("castType", castType);
    v("projectedRadius", projectedRadius);
    v("projectedTexture", projectedTexture);
    v("fixedStats", fixedStats);
}

void Skill::OnEnabled() { lastCastTime = NEVER_CAST; }

// ---- 2. Stats ---------------------------------------------------------------------------

void Skill::OnInstanceInitialized() { UpdateStats(); }

void Skill::UpdateStats() {
    // Clearing first keeps a repeated call from adding fixedStats on top of themselves. The change
    // event comes last, so its listeners read the finished collection.
    stats.Clear(false);
    stats.Combine(fixedStats, false);
    stats.RaiseCollectionChanged();
}

// ---- 3. Time readings -------------------------------------------------------------------

namespace {

float SinceCast(float lastCastTime) { return engine::Time::time() - lastCastTime; }

// The share of `span` that has passed; a span of 0 or less has passed at once.
float PassedShare(float passed, float span) {
    // Written as a negated test so that a NaN span also lands here; it keeps the division below
    // from a zero span. With 3 seconds passed of 12 the share is 0.25.
    if (!(span > 0.0f)) return 1.0f;
    return std::clamp(passed / span, 0.0f, 1.0f);
}

// With 3 seconds passed of 12 this gives 9; with 15 passed it gives 0, not -3.
float Left(float passed, float span) { return std::max(0.0f, span - passed); }

}  // namespace

float Skill::cooldownTime() {
    double reduce = 0.0;
    if (Tavik::Core::BasePlayerCharacter* player = Tavik::Core::BasePlayerCharacter::localPlayer.Get())
        reduce = player->combinedStats->GetStatValue("cooldown.reduce");
    // The reduction divides the time instead of being subtracted from it: a base of 10 seconds
    // with a reduce of 25 gives 10 / 1.25 = 8, and a reduce of 100 gives 5. At -100 the divisor is
    // 0, and below that negative, so the base time is returned.
    const float divisor = static_cast<float>(1.0 + reduce / 100.0);
    if (!(divisor > 0.0f)) {
        if (!badDivisorLogged_) {
            engine::Debug::LogError("The cooldown of skill " + type + " cannot be reduced by a cooldown.reduce of " +
                                    engine::ToString(reduce) + "; the base cooldown is used");
            badDivisorLogged_ = true;
        }
        return baseCooldownTime;
    }
    badDivisorLogged_ = false;
    return baseCooldownTime * 1.0f / divisor;
}

float Skill::cooldownDt() { return PassedShare(SinceCast(lastCastTime), cooldownTime()); }
float Skill::cooldownSecondsLeft() { return Left(SinceCast(lastCastTime), cooldownTime()); }
float Skill::durationDt() { return PassedShare(SinceCast(lastCastTime), duration()); }
float Skill::durationSecondsLeft() { return Left(SinceCast(lastCastTime), duration()); }

// The duration readings share lastCastTime, so they show a finished duration too.
void Skill::ResetCooldown() { lastCastTime = NEVER_CAST; }

// ---- 4. Casting -------------------------------------------------------------------------

void Skill::Cast(std::optional<engine::Vector3> position, bool forceCast) {
    if (!isReady && !forceCast) return;
    // The state is set before the effect runs, so the effect and the onCast listeners see a skill
    // already on cooldown, and an unforced Cast made from inside them returns at once.
    isReady = false;
    isActive = true;
    lastCastTime = engine::Time::time();
    const std::uint64_t serial = ++castSerial_;

    // The effect and the cast's listeners may remove the skill from its collection, which
    // frees it: from here on every step first checks that it still exists.
    const engine::Ref<Skill> self(this);
    RunEffect(position);
    if (!self) return;
    onCast.Invoke();
    if (!self) return;

    // A forced cast during a running one raises castSerial_, say from 1 to 2; the first cast's
    // timers still hold 1 and return, so only the second cast ends the state. The same holds when
    // the effect itself forces a cast.
    Tavik::Core::SimpleTimer::Create(duration(), [self, serial] {
        Skill* skill = self.Get();
        if (!skill || skill->castSerial_ != serial) return;
        skill->isActive = false;
        skill->onFinish.Invoke();
    });
    // The timer keeps the cooldown length read at this moment. A later change of cooldown.reduce
    // alters the readings but not when isReady turns true.
    Tavik::Core::SimpleTimer::Create(cooldownTime(), [self, serial] {
        Skill* skill = self.Get();
        if (!skill || skill->castSerial_ != serial) return;
        skill->isReady = true;
        skill->onReady.Invoke();
    });
}

void Skill::RunEffect(const std::optional<engine::Vector3>& position) {
    SkillExecutable* effect = template_.Get();
    if (!effect || !effect->sceneObject()) return;
    engine::SceneObject* copy = engine::Instantiate(effect->sceneObject(), position.value_or(engine::Vector3::zero()),
                                                    engine::Quaternion::identity());
    if (!copy) return;
    // A copy can lack the component (its class could not be copied): then nothing runs.
    const engine::Ref<engine::SceneObject> copyRef(copy);
    if (SkillExecutable* executable = copy->GetComponent<SkillExecutable>()) executable->Execute(this);
    // Execute may have destroyed the copy already, hence the Ref. It may also have freed the
    // skill, so no member is touched after it.
    if (copyRef) engine::Destroy(copyRef.Get());
}
