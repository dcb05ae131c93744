// The health module: damage, healing and their events, damage over time on real time, and
// the status effects with their begin and end announcements.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "framework/persistence/Damageable.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using Type = DamageableAffects::Type;

// Drives one Damageable with a maximum health of 100 and checks its health together with the order
// of its events. Handlers for health and status effects write into a single journal, and Take
// hands it over and empties it, so a test calls it after its setup to keep only what the tested
// action raises. Timed damage and effects advance only when Seconds runs engine frames.
class DamageableTest : public engine::testing::EngineFixture {
protected:
    DamageableTest() {
        hp = engine::SceneObject::Create("Target")->AddComponent<Damageable>();
        // The tests count on health being 100 from here on; those that pass false as the second
        // argument change the maximum alone.
        hp->SetMaxHealth(100);
        hp->onValueChanged.Add([this] { events.push_back("changed"); });
        hp->onTakeDamage.Add([this](double amount, engine::SceneObject*) {
            events.push_back("damage " + std::to_string(static_cast<int>(amount)));
        });
        hp->onDeath.Add([this] { events.push_back("death"); });
        hp->onFullyHealed.Add([this] { events.push_back("full"); });
        // Effect types are journalled by their enum number, so SLOWED appears as 4 and ICED as 0.
        // Renumbering the enum breaks the expected strings.
        hp->affects.onBeginAffect.Add(
            [this](Type t) { events.push_back("begin " + std::to_string(int(t))); });
        hp->affects.onFinishAffect.Add(
            [this](Type t) { events.push_back("finish " + std::to_string(int(t))); });
        engine.Step(kFrame);  // past game time 0, so delays count from now
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    void Seconds(float s) { engine.RunFor(s, kFrame); }

    // A quarter second is exact in binary, so half-second ticks fall on every second frame without
    // rounding drift.
    static constexpr float kFrame = 0.25f;
    Damageable* hp = nullptr;
    std::vector<std::string> events;
};

// ---- Health -----------------------------------------------------------------------------

TEST_F(DamageableTest, AKillingHitRaisesChangeDamageDeathOnceAndADeadModuleRefusesMore) {
    hp->SetHealth(20);
    Take();
    EXPECT_TRUE(hp->TakeDamage(30));
    EXPECT_EQ(hp->health, 0);
    // The event carries the full 30 of the hit, not the 20 health that was left, and death comes
    // last.
    EXPECT_EQ(Take(), (std::vector<std::string>{"changed", "damage 30", "death"}));
    EXPECT_FALSE(hp->TakeDamage(5));
    EXPECT_TRUE(Take().empty());
}

TEST_F(DamageableTest, AKillingHitStaysReportedWhenADeathHandlerRevivesAtOnce) {
    // The handler restores health before TakeDamage returns, so the result must come from the hit
    // itself and not from the health found afterwards.
    hp->onDeath.Add([this] { hp->SetHealth(100); });
    EXPECT_TRUE(hp->TakeDamage(500));
    EXPECT_EQ(hp->health, 100);
}

TEST_F(DamageableTest, NegativeDamageHealsToTheMaximumWithoutAFullHealAnnouncement) {
    hp->SetHealth(80);
    Take();
    // 80 + 50 is held at 100. Unlike Heal, this route raises the damage event and leaves out the
    // one for full health.
    EXPECT_FALSE(hp->TakeDamage(-50));
    EXPECT_EQ(hp->health, 100);
    EXPECT_EQ(Take(), (std::vector<std::string>{"changed", "damage -50"}));
}

TEST_F(DamageableTest, HealingToTheMaximumAnnouncesItAndAnInvincibleModuleTakesNothing) {
    hp->SetHealth(95);
    Take();
    hp->Heal(10);
    EXPECT_EQ(hp->health, 100);
    EXPECT_EQ(Take(), (std::vector<std::string>{"changed", "full"}));
    hp->isInvincible = true;
    EXPECT_FALSE(hp->TakeDamage(10));
    EXPECT_EQ(hp->health, 100);
}

TEST_F(DamageableTest, FullnessAndFillWithAMaximumBelowHealthOrZero) {
    hp->SetHealth(80);
    // With false the health stays above the new maximum, so the fill is 80 / 50 = 1.6 and is not
    // capped at 1.
    hp->SetMaxHealth(50, false);
    EXPECT_EQ(hp->health, 80);
    EXPECT_TRUE(hp->isFull());
    EXPECT_FLOAT_EQ(hp->dt(), 1.6f);
    // A maximum of zero would divide by zero; the fill is defined as 1 instead.
    hp->SetMaxHealth(0, false);
    EXPECT_TRUE(hp->isFull());
    EXPECT_EQ(hp->dt(), 1.0f);
}

// ---- Damage over time -------------------------------------------------------------------

TEST_F(DamageableTest, DamageOverTimeTicksOnRealTimeAndASourceRunningOnGetsMoreTicksAtItsStrength) {
    // The amount is damage per second: 10 over ticks of 0.5 s makes 5 a tick, and 2 s hold 4
    // ticks.
    hp->TakeDamageOverTime(nullptr, 10, 2, 0.5f, DamageType::FIRE, "weapon");
    Seconds(1.0f);
    // The same source is still running, so the call only lengthens it. Its 40 would make ticks of
    // 20, but the added ones keep the strength of 5.
    hp->TakeDamageOverTime(nullptr, 40, 2, 0.5f, DamageType::FIRE, "weapon");  // 4 more ticks of 5
    Seconds(4.0f);
    EXPECT_DOUBLE_EQ(hp->health, 60);                                        // 8 ticks of 5
    hp->TakeDamageOverTime(nullptr, 4, 1, 0.5f, DamageType::FIRE, "other");  // independent: 2 of 2
    engine::Time::SetTimeScale(0);  // real time runs on while game time stands
    Seconds(2.0f);
    engine::Time::SetTimeScale(1);
    EXPECT_DOUBLE_EQ(hp->health, 56);
}

TEST_F(DamageableTest, TwoSeriesOfOneSourceStartedInOneFrameBothRun) {
    hp->TakeDamageOverTime(nullptr, 10, 1, 0.5f, DamageType::DEFAULT, "s");
    // Each call is worth 2 ticks of 5. Dropping the second, or letting it replace the first, would
    // leave 90 instead of 80.
    hp->TakeDamageOverTime(nullptr, 10, 1, 0.5f, DamageType::DEFAULT, "s");
    Seconds(2.0f);
    EXPECT_DOUBLE_EQ(hp->health, 80);
}

TEST_F(DamageableTest, DamageOverTimeWithoutCountableTicksDealsNothingAndNeverDividesByZero) {
    engine::LogCapture log;
    // This series keeps running under the same source name, so a refused call that still added
    // ticks to it would show in the final health.
    hp->TakeDamageOverTime(nullptr, 10, 2, 0.5f, DamageType::DEFAULT, "s");  // 4 ticks of 5
    struct Case {
        float time, frequency;
    };
    // Each case fails to give a usable tick count: 0.2 / 0.5 holds no whole tick, and 1e30 / 1e-30
    // is beyond even the range of a float. Five of the six log a warning.
    const Case cases[] = {
        {0.2f, 0.5f},  // shorter than one tick
        {2.0f, 0.0f},  // no frequency
        {2.0f, -1.0f},
        {2.0f, std::numeric_limits<float>::quiet_NaN()},
        {std::numeric_limits<float>::infinity(), 0.5f},
        {1e30f, 1e-30f},  // beyond a 32-bit count
    };
    for (const Case& c : cases)
        hp->TakeDamageOverTime(nullptr, 10, c.time, c.frequency, DamageType::DEFAULT, "s");
    Seconds(4.0f);
    EXPECT_DOUBLE_EQ(hp->health, 80);  // only the first series, and no tick added to it
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Damage over time"), 5);
}

// ---- Status effects ---------------------------------------------------------------------

TEST_F(DamageableTest, EffectsOfOneTypeFromTwoSourcesBeginOnceAndEndWithTheLast) {
    DamageableAffects& fx = hp->affects;
    Take();
    fx.ApplyAffect(nullptr, Type::SLOWED, 3, 0.5, "P");
    fx.ApplyAffect(nullptr, Type::SLOWED, 1, 0.2, "Q");
    EXPECT_EQ(Take(), (std::vector<std::string>{"begin 4"}));
    EXPECT_DOUBLE_EQ(fx.GetLowestAffectValue(Type::SLOWED), 0.2);
    EXPECT_DOUBLE_EQ(fx.GetHighestAffectValue(Type::SLOWED), 0.5);
    // Q's single second is over but P still holds the type, so its value takes over as the lowest
    // and no end is announced.
    Seconds(1.5f);
    EXPECT_DOUBLE_EQ(fx.GetLowestAffectValue(Type::SLOWED), 0.5);
    EXPECT_TRUE(Take().empty());
    // Applied again at 1.5 s, P now ends at 4.5 s instead of 3. The checks at 4 s and 5 s lie on
    // either side of that.
    fx.ApplyAffect(nullptr, Type::SLOWED, 3, 0.1, "P");  // restarts P's 3 s; its value stays
    EXPECT_DOUBLE_EQ(fx.GetLowestAffectValue(Type::SLOWED), 0.5);
    Seconds(2.5f);
    EXPECT_TRUE(fx.HasAffect(Type::SLOWED, "P"));
    Seconds(1.0f);
    EXPECT_FALSE(fx.HasAffect(Type::SLOWED));
    EXPECT_EQ(Take(), (std::vector<std::string>{"finish 4"}));
    EXPECT_EQ(fx.GetLowestAffectValue(Type::ICED), 0);
}

TEST_F(DamageableTest, ARemovedEffectsTimerDoesNotCutAReappliedOneShort) {
    DamageableAffects& fx = hp->affects;
    fx.ApplyAffect(nullptr, Type::STUNNED, 1, 0, "weapon");
    // Removing the effect must also cancel its pending timer, or that timer would take away the
    // effect applied next under the same type and source.
    EXPECT_TRUE(fx.RemoveAffect(Type::STUNNED, "weapon"));
    fx.ApplyAffect(nullptr, Type::STUNNED, 3, 0, "weapon");
    Seconds(1.5f);  // the first application's removal was due here
    EXPECT_TRUE(fx.HasAffect(Type::STUNNED, "weapon"));
    Seconds(2.0f);
    EXPECT_FALSE(fx.HasAffect(Type::STUNNED));
}

TEST_F(DamageableTest, RemoveAffectByTypeOrSourceAndRemoveAllAnnounceEachTypeOnce) {
    DamageableAffects& fx = hp->affects;
    fx.ApplyAffect(nullptr, Type::SLOWED, 5, 0.5, "a");
    fx.ApplyAffect(nullptr, Type::ICED, 5, 30, "a");
    fx.ApplyAffect(nullptr, Type::SLOWED, 5, 0.7, "b");
    Take();
    EXPECT_FALSE(fx.RemoveAffect(Type::WEAKENED));
    // The type is active, but not from this source, so nothing is removed.
    EXPECT_FALSE(fx.RemoveAffect(Type::SLOWED, "c"));
    fx.RemoveAllAffects();
    EXPECT_TRUE(fx.affectors.empty());
    // SLOWED has two sources yet ends once, and it comes before ICED, following the order of
    // application and not the enum numbers.
    EXPECT_EQ(Take(), (std::vector<std::string>{"finish 4", "finish 0"}));
    Seconds(6.0f);  // the cancelled removals stay silent
    EXPECT_TRUE(Take().empty());
}

}  // namespace
}  // namespace Tavik::Core
