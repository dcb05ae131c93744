#pragma once
// Skill: a castable data asset with a duration, a cooldown and stats that count while it is
// active. Characters hold runtime copies of skills (SkillDatabase::CreateInstance) in their
// skill collection; the skill views show and cast the local player's.
//
// Clock: every reading (lastCastTime, the fills, the seconds left) and both end calls of a
// cast run on game time, so a paused or slowed game shows the same state that isReady and
// isActive report. The end calls are game-time timers that act only for the cast that made
// them (a serial per cast) and only while the skill still exists.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/types/Fields.h"
#include "framework/data/BaseScriptableType.h"
#include "framework/data/StatCollection.h"

namespace engine {
class Sprite;
class Texture2D;
}  // namespace engine

class SkillExecutable;

class Skill : public Tavik::Core::BaseScriptableType {
public:
    enum class CastType : std::int32_t { TARGET = 0, INSTANT = 1 };

    // What lastCastTime reads before the first cast: far enough back that every reading
    // shows a ready skill.
    static constexpr float NEVER_CAST = -999999.0f;

    std::shared_ptr<engine::Sprite> icon;
    // The scene object run once per cast (saved as "template", a C++ keyword).
    engine::Ref<SkillExecutable> template_;
    // The display name; it hides the asset name of engine::Object as Stat's does.
    std::string name;
    std::string description;
    std::int32_t levelLock = 0;
    float baseDuration = 0.0f;
    float baseCooldownTime = 1.0f;
    CastType castType = CastType::TARGET;
    float projectedRadius = 0.0f;
    std::shared_ptr<engine::Texture2D> projectedTexture;
    std::vector<StatValue> fixedStats;

    // Built from fixedStats by UpdateStats.
    StatCollection stats;
    // Game time of the last cast.
    float lastCastTime = NEVER_CAST;

    engine::Event<> onReady;
    engine::Event<> onCast;
    engine::Event<> onFinish;

    bool isReady = true;
    bool isActive = false;

    Skill();
    ~Skill() override;

    void Fields(engine::FieldVisitor& v) override;

    void OnInstanceInitialized() override;

    virtual void UpdateStats();
    virtual void OnEnabled();
    virtual bool isLocked() { return false; }
    virtual float duration() { return baseDuration; }
    // baseCooldownTime shortened by the local player's "cooldown.reduce" (whoever owns the
    // skill). A reduction that leaves no positive divisor is logged and gives the base time.
    virtual float cooldownTime();
    // 0 right after a cast, 1 once the cooldown (or the duration) has passed.
    virtual float cooldownDt();
    virtual float cooldownSecondsLeft();
    virtual float durationDt();
    virtual float durationSecondsLeft();
    // Without forceCast only a ready skill casts. The effect object, when there is one, runs
    // at `position` (the world origin when none is given).
    virtual void Cast(std::optional<engine::Vector3> position = std::nullopt, bool forceCast = false);
    // Readings show a ready skill again; isReady does not change.
    virtual void ResetCooldown();

private:
    void RunEffect(const std::optional<engine::Vector3>& position);

    // Names the latest cast: end calls of an earlier cast find a newer serial and do nothing.
    std::uint64_t castSerial_ = 0;
    // The bad divisor is logged once until the reduction is usable again (views read the
    // cooldown every frame).
    bool badDivisorLogged_ = false;
};

std::span<const engine::EnumEntry> EnumNamesOf(Skill::CastType);
