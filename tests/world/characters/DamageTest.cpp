// The damage pipeline with a scripted random source: each stage's effect in its order, the
// draws it makes, critical and double damage, a weakened dealer, life steal, the area stage
// against several targets with several hit boxes each, and a damage instance dealt twice.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/Collider.h"
#include "framework/animation/GameSettings.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/Damage.h"
#include "world/items/CharacterEquipment.h"
#include "world/progression/BaseFXManager.h"

namespace worldtest {
namespace {

using AffectType = DamageableAffects::Type;

// Keeps the floating texts instead of showing them.
struct RecordingFX : Tavik::Core::BaseFXManager {
    // Position and text of one floating text; the colour is dropped, so no test here depends on
    // it.
    struct Text {
        engine::Vector3 position;
        std::string text;
    };
    // In the order of the calls, which lets a test check which stage showed its text first.
    std::vector<Text> texts;
    void PlayFloatingText(engine::Vector3 position, const std::string& text, engine::Color) override {
        texts.push_back({position, text});
    }
};

// Replaces the two outputs and inputs of the damage code that a test can't otherwise control:
// random draws come from `script` and are logged in `draws`, and floating texts land in `fx`. A
// test fills `script`, calls Damage::DealDamage and then checks health, texts and the number and
// ranges of the draws.
class DamageTest : public CharacterFixture {
protected:
    DamageTest() {
        fx = engine::SceneObject::Create("FX")->AddComponent<RecordingFX>();
        // The range is logged before the script is looked at, so `draws` also counts the
        // unscripted draws. Scripted values are handed out from the front without regard to the
        // range, so their order must match the order of the stages.
        Damage::RandomRange = [this](float min, float max) {
            draws.emplace_back(min, max);
            if (script.empty()) return max;  // unscripted draws never pass a check
            const float next = script.front();
            script.pop_front();
            return next;
        };
        const GameSettings* settings = GameSettings::instance();
        hitboxLayer = settings ? settings->layerHitbox : 0;
        // Lets the FX object start before a test deals any damage.
        Frames(1);
    }
    // RandomRange is static and its lambda holds `this`, so it must be cleared before the fixture
    // is gone.
    ~DamageTest() override { Damage::RandomRange = nullptr; }

    // A character with `hitBoxes` sphere hit boxes on children around `position`.
    GameCharacter* MakeTarget(const std::string& name, engine::Vector3 position, int hitBoxes,
                              double health = 100) {
        // The boxes are stacked upwards 0.5 apart with a radius of 0.4, so neighbours overlap:
        // three boxes sit at heights 0, 0.5 and 1. One area can therefore touch several boxes of
        // the same character.
        engine::SceneObject* object = engine::SceneObject::Create(name);
        object->transform()->SetPosition(position);
        for (int i = 0; i < hitBoxes; ++i) {
            engine::SceneObject* box = engine::SceneObject::Create("HitBox", object->transform());
            box->transform()->SetLocalPosition({0, 0.5f * static_cast<float>(i), 0});
            box->SetLayer(hitboxLayer);
            box->AddComponent<engine::SphereCollider>()->SetRadius(0.4f);
        }
        // Base health is a whole number, so a fraction in `health` is cut off. The optional
        // modules keep their defaults here, and MakeDealer relies on the equipment being there.
        auto* character = Make<GameCharacter>(
            name, [&](GameCharacter& c) { c.baseHealth = static_cast<int>(health); }, object);
        return character;
    }
    GameCharacter* MakeDealer(std::vector<std::pair<const char*, double>> stats,
                              engine::Vector3 at = {0, 0, -20}) {
        // The default place, 20 units away, keeps the dealer's hit boxes out of the areas used in
        // these tests.
        GameCharacter* dealer = MakeTarget("dealer", at, 2, 1000);
        for (auto& [id, value] : stats) dealer->equipment->stats.AddStat(id, value);
        return dealer;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& t : fx->texts) out.push_back(t.text);
        return out;
    }

    RecordingFX* fx = nullptr;
    std::deque<float> script;
    std::vector<std::pair<float, float>> draws;
    int hitboxLayer = 0;
};

TEST_F(DamageTest, EveryStageActsInOrderAndDrawsOnlyWhenItsCheckIsReached) {
    GameCharacter* dealer = MakeDealer({{"life.steal", 50},
                                        {"stun.chance", 30},
                                        {"weaken", 40},
                                        {"critical.chance", 20},
                                        {"critical.damage", 50},
                                        {"double.damage.chance", 10}});
    // From 1000 down to 900; at full health the heal would not be visible.
    dealer->health()->TakeDamage(100);  // room for the life steal
    GameCharacter* target = MakeTarget("target", {0, 0, 0}, 1, 1000);
    target->transform()->SetPosition({0, 0, 0});

    Damage damage(10);
    damage.fireDPS = 4;
    damage.fireTime = 1;
    damage.iceSlowPercent = 30;
    damage.iceTime = 2;
    // The first three are compared with the chances 30, 20 and 10 from the dealer's stats, the
    // last two with the default chances of fire and ice.
    script = {25, 10, 5, 0.5f, 0.9f};  // stun, critical, double, fire, ice: all pass
    const Damage::Result result = Damage::DealDamage(dealer, damage, {0, 0, 0}, target->health());

    // Life steal and weaken make no draw: six stats lead to only three rolls from 0 to 100.
    EXPECT_EQ(draws, (std::vector<std::pair<float, float>>{{0, 100}, {0, 100}, {0, 100}, {0, 1}, {0, 1}}));
    // Life steal counts before the critical and double stages: 50 percent of 10 is 5, so 900
    // becomes 905.
    EXPECT_DOUBLE_EQ(dealer->health()->health, 905);  // healed by half of the base 10
    EXPECT_TRUE(result.isCritical);
    // DealDamage writes the scaled value back into the caller's instance: 10 becomes 100, then
    // 150, then 300.
    EXPECT_DOUBLE_EQ(damage.baseDamage, 300);                    // 10 x 10 x 1.5 x 2
    EXPECT_DOUBLE_EQ(target->health()->health, 1000 + 0 - 300);  // health was baseHealth 1000
    const DamageableAffects& fxOnTarget = target->health()->affects;
    EXPECT_TRUE(fxOnTarget.HasAffect(AffectType::STUNNED, "weapon"));
    // The dealer's weaken stat marks the target and does not reduce this hit.
    EXPECT_DOUBLE_EQ(fxOnTarget.GetHighestAffectValue(AffectType::WEAKENED), 40);
    EXPECT_DOUBLE_EQ(fxOnTarget.GetHighestAffectValue(AffectType::ON_FIRE), 4);
    EXPECT_DOUBLE_EQ(fxOnTarget.GetHighestAffectValue(AffectType::ICED), 30);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"CRITICAL HIT", "DOUBLE DPS", "300"}));
    const engine::Vector3 numberAt = target->positionAboveCharacter();
    EXPECT_EQ(fx->texts[0].position, numberAt + engine::Vector3(0, 0.5f, 0));
    EXPECT_EQ(fx->texts[1].position, numberAt + engine::Vector3(0, 1.0f, 0));  // above "CRITICAL HIT"
    EXPECT_EQ(fx->texts[2].position, numberAt);
    EXPECT_TRUE(result.killed.empty());
    EXPECT_TRUE(damage.dirty);

    // Eight frames of 0.25 s are two seconds, longer than the one second of fire. At 4 per second
    // that costs 4 in all, from 700 to 696, and the extra second adds nothing.
    Frames(8);  // the fire burns on real time: 2 ticks of 2
    EXPECT_DOUBLE_EQ(target->health()->health, 696);
}

TEST_F(DamageTest, CriticalAndDoubleDamageAndAWeakenedDealerScaleTheHit) {
    struct Case {
        const char* name;
        double criticalChance, criticalDamage, doubleChance, dealerWeakened;
        std::deque<float> script;
        double dealt;
        bool critical;
    };
    // A draw equal to the chance passes, so 10 against 10 is critical and 10.5 is not. The last
    // case shows the order: 10 x 10 x 2 is 200, and 40 percent less is 120. Where the script holds
    // one value, the double damage roll is unscripted, gets 100 and fails against a chance of 0.
    const std::vector<Case> cases = {
        {"critical with no bonus: x10", 100, 0, 0, 0, {50}, 100, true},
        {"critical with 50: x15", 100, 50, 0, 0, {50}, 150, true},
        {"critical missed", 10, 0, 0, 0, {10.5f}, 10, false},
        {"critical at exactly its chance", 10, 0, 0, 0, {10}, 100, true},
        {"double only", 0, 0, 50, 0, {1, 50}, 20, false},  // a chance of 0 still rolls, and fails
        {"weakened by 40 after both", 100, 0, 100, 40, {0, 0}, 120, true},
    };
    for (const Case& c : cases) {
        GameCharacter* dealer = MakeDealer({{"critical.chance", c.criticalChance},
                                            {"critical.damage", c.criticalDamage},
                                            {"double.damage.chance", c.doubleChance}});
        // Goes on the dealer, not the target, because it is the dealer's own hit that must shrink.
        // No frame runs before the hit, so the five seconds can't run out.
        if (c.dealerWeakened > 0)
            dealer->health()->affects.ApplyAffect(nullptr, AffectType::WEAKENED, 5, c.dealerWeakened,
                                                  "curse");
        GameCharacter* target = MakeTarget("target", {0, 0, 0}, 1, 1000);
        script = c.script;
        Damage damage(10);
        const Damage::Result result = Damage::DealDamage(dealer, damage, {0, 0, 0}, target->health());
        EXPECT_DOUBLE_EQ(1000 - target->health()->health, c.dealt) << c.name;
        EXPECT_EQ(result.isCritical, c.critical) << c.name;
        // A leftover value would mean that a stage was skipped, and it would hide behind a correct
        // damage number.
        EXPECT_TRUE(script.empty()) << c.name << ": a scripted draw was not made";
        // Removed at once, since no frame runs between the cases and the next pair is made at the
        // same places.
        engine::DestroyImmediate(dealer->sceneObject());
        engine::DestroyImmediate(target->sceneObject());
    }
}

TEST_F(DamageTest, WithoutADealerOnlyTheHitAndItsEffectsRunAndAKillIsReported) {
    GameCharacter* target = MakeTarget("target", {0, 0, 0}, 1, 50);
    Damage damage(80);
    damage.fireDPS = 2;
    damage.fireTime = 1;
    damage.fireChance = 0.5f;
    script = {0.6f};  // above the chance: no fire
    const Damage::Result result = Damage::DealDamage(nullptr, damage, {0, 0, 0}, target->health());
    // The single draw is the one for fire: without a dealer there is no roll for stun, critical or
    // double damage.
    EXPECT_EQ(draws.size(), 1u);
    ASSERT_EQ(result.killed.size(), 1u);
    EXPECT_EQ(result.killed[0].Get(), target->health());
    EXPECT_FALSE(target->health()->affects.HasAffect(AffectType::ON_FIRE));
}

TEST_F(DamageTest, TheAreaHitsEachLivingDamageableOnceWhateverItsHitBoxesAndSparesTheDealer) {
    // One unit from the centre and well within the radius of 5, so only its role as dealer spares
    // it.
    GameCharacter* dealer = MakeDealer({}, {0, 0, 1});  // its own hit boxes sit in the area
    GameCharacter* main = MakeTarget("main", {0, 0, 0}, 3);
    GameCharacter* near = MakeTarget("near", {2, 0, 0}, 3);
    GameCharacter* edge = MakeTarget("edge", {4.7f, 0, 0}, 3, 10);
    // Its centre at 5.3 is beyond the radius of 5, but its boxes reach in to 4.9. Touching a hit
    // box is thus not enough to be a candidate.
    GameCharacter* outside = MakeTarget("outside", {5.3f, 0, 0}, 3);  // hit boxes reach in, its centre not
    GameCharacter* dead = MakeTarget("dead", {0, 0, -2}, 2);
    dead->health()->TakeDamage(1000);

    Damage damage(10);
    // Keeps a critical roll from using up the first scripted value, which is meant for the area.
    damage.allowCritical = false;
    damage.aoeRadius = 5;
    damage.aoeDamage = 10;
    damage.aoeChance = 0.5f;
    // With a chance of 0.5, main at distance 0 draws 0.5 and is hit, near at 2 draws 0.2 and is
    // hit, edge at 4.7 draws 0.9 and is missed. The dealer, outside and dead take no draw.
    script = {0.5f, 0.2f, 0.9f};  // one draw per candidate in range, nearest first
    const Damage::Result result = Damage::DealDamage(dealer, damage, {0, 0, 0}, main->health());

    EXPECT_EQ(draws.size(), 3u);
    EXPECT_DOUBLE_EQ(main->health()->health, 80);  // the direct hit and the area: not excluded
    EXPECT_DOUBLE_EQ(near->health()->health, 90);  // once, not three times
    EXPECT_DOUBLE_EQ(edge->health()->health, 10);  // its roll failed
    EXPECT_DOUBLE_EQ(outside->health()->health, 100);
    EXPECT_DOUBLE_EQ(dealer->health()->health, 1000);
    EXPECT_TRUE(result.killed.empty());
}

TEST_F(DamageTest, TheAreaWithItsDefaultChanceHitsOnlyOnADrawOfExactlyZero) {
    GameCharacter* a = MakeTarget("a", {1, 0, 0}, 2);
    GameCharacter* b = MakeTarget("b", {-1, 0, 0}, 2, 5);
    Damage damage;
    damage.aoeRadius = 3;
    damage.aoeDamage = 5;
    // The first value goes to a and misses by a hair, the second goes to b and hits, since a draw
    // equal to the chance passes.
    script = {0.0001f, 0.0f};
    // With neither a dealer nor a direct target, only the area stage has anything to hit.
    const Damage::Result result = Damage::DealDamage(nullptr, damage, {0, 0, 0}, nullptr);
    // a and b are equally near; the physics order puts the first-made first.
    EXPECT_DOUBLE_EQ(a->health()->health, 100);
    // Exactly 5 health against 5 damage: reaching zero counts as a kill, and area kills are
    // reported like direct ones.
    EXPECT_DOUBLE_EQ(b->health()->health, 0);
    ASSERT_EQ(result.killed.size(), 1u);
    EXPECT_EQ(result.killed[0].Get(), b->health());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"5"}));
}

TEST_F(DamageTest, ADamageInstanceDealtTwiceIsRefusedTheSecondTime) {
    engine::LogCapture log;
    GameCharacter* target = MakeTarget("target", {0, 0, 0}, 1);
    // One round without an area and one with it, because the refusal must stop both stages. The
    // target is shared, so its health carries over into the second round.
    for (float radius : {0.0f, 3.0f}) {
        Damage damage(10);
        damage.aoeRadius = radius;
        damage.aoeDamage = 10;
        damage.aoeChance = 1;
        Damage::DealDamage(nullptr, damage, {0, 0, 0}, target->health());
        // Read back instead of written as a number, so the check doesn't depend on what the first
        // call dealt.
        const double after = target->health()->health;
        const Damage::Result second = Damage::DealDamage(nullptr, damage, {0, 0, 0}, target->health());
        EXPECT_DOUBLE_EQ(target->health()->health, after);
        EXPECT_TRUE(second.killed.empty());
    }
    // One error for each refused call, two rounds in all; the first use of an instance logs none.
    EXPECT_EQ(log.Count(engine::LogType::Error,
                        "You are re-using a Damage() instance, this is not recommended and the "
                        "damage is not being dealt!"),
              2);
}

}  // namespace
}  // namespace worldtest
