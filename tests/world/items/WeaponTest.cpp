// The weapon: its damage record from the wearer's stats, the attack cycle (hit at the clip's
// event, control back after the clip and the delay), attacks whose clip never ends, targets and
// wearers that go away mid-attack, its private effects copy, and its models and tracers.

#include <gtest/gtest.h>

#include "engine/render/LineRenderer.h"
#include "tests/world/items/ItemFixture.h"

namespace worldtest {
namespace {

class WeaponTest : public ItemFixture {
protected:
    // Runs before the test body, so the effects exist by the time a sword is equipped.
    WeaponTest() { MakeEffects(); }

    // A wearer at the origin with the sword on, and a target one unit ahead.
    void Arm(bool rig = true) {
        wearer = MakeCharacter("enemy", rig);
        target = MakeCharacter("dummy", false);
        target->transform()->SetPosition({0, 0, 1});
        // The string_view picks the overload that takes an item id; the other one takes over an
        // item that already exists.
        wearer->equipment->EquipItem("weapon", std::string_view("sword"));
        // Points to the copy the equipment holds, so it is valid only as long as the wearer and
        // that copy are.
        weapon = wearer->equipment->currentWeapon();
        Frames(1);
    }
    // Counts the calls that hand control back in returned, so a test can tell a missing call from
    // a doubled one.
    void Attack(bool checkDistance = false) {
        weapon->ExecuteAttack(target, [this] { ++returned; }, checkDistance);
    }
    double TargetHealth() const { return target->health()->health; }

    GameCharacter* wearer = nullptr;
    GameCharacter* target = nullptr;
    Weapon* weapon = nullptr;
    int returned = 0;
};

// The first four numbers of a row are base damage, slow percentage, fire damage per second and
// area damage; the last three are ice time, fire time and area radius. The sword's 10 with a boost
// of 50 gives 10 * 1.5 = 15. An explosive percentage raises the area damage the same way, but does
// nothing without the explosive stat itself.
TEST_F(WeaponTest, TheDamageRecordFollowsTheWearersStats) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> stats;
        double base, iceSlow, fireDPS, aoeDamage;
        float iceTime, fireTime, aoeRadius;
    };
    const Case cases[] = {
        {"sword alone", {}, 10, 0, 0, 0, 0, 0, 0},
        {"boosted", {{"damage.boost", 50}}, 15, 0, 0, 0, 0, 0, 0},
        {"ice", {{"ice.damage", 30}}, 10, 30, 0, 0, 3, 0, 0},
        {"fire", {{"fire.damage", 50}}, 10, 0, 15, 0, 0, 2, 0},
        {"explosive without its percentage", {{"explosive.damage", 1}}, 10, 0, 0, 10, 0, 0, 1.5f},
        {"explosive with it", {{"explosive.damage", 1}, {"damage.explosive", 50}}, 10, 0, 0, 15, 0, 0, 1.5f},
        {"the percentage alone", {{"damage.explosive", 50}}, 10, 0, 0, 0, 0, 0, 0},
    };
    Arm();
    for (const Case& c : cases) {
        StatCollection extra;
        for (const auto& [id, value] : c.stats) extra.AddStat(id, value);
        StatCollection* worn = &wearer->equipment->stats;
        // Kept so that each case starts from the sword alone; otherwise the stats of earlier cases
        // would pile up.
        const StatCollection saved = *worn;
        worn->Combine(extra);
        const Damage damage = weapon->GetDamage();
        EXPECT_DOUBLE_EQ(damage.baseDamage, c.base) << c.name;
        EXPECT_DOUBLE_EQ(damage.iceSlowPercent, c.iceSlow) << c.name;
        EXPECT_EQ(damage.iceTime, c.iceTime) << c.name;
        EXPECT_DOUBLE_EQ(damage.fireDPS, c.fireDPS) << c.name;
        EXPECT_EQ(damage.fireTime, c.fireTime) << c.name;
        EXPECT_DOUBLE_EQ(damage.aoeDamage, c.aoeDamage) << c.name;
        EXPECT_EQ(damage.aoeRadius, c.aoeRadius) << c.name;
        // Given stats choose the parts; the base stays the wearer's final damage.
        const Damage given = weapon->GetDamage(&extra);
        EXPECT_DOUBLE_EQ(given.baseDamage, c.base) << c.name;
        EXPECT_DOUBLE_EQ(given.fireDPS, c.fireDPS) << c.name;
        *worn = saved;
        // Tells the listeners about the values put back, so that what they derive from them is
        // fresh for the next case.
        worn->RaiseCollectionChanged();
    }
}

// Frames last 0.25 s and the clip 1 s. The hit falls between the first and the third frame, and
// control comes back after the clip and the 0.5 s delay, by the seventh frame at 1.75 s.
TEST_F(WeaponTest, AnAttackHitsAtTheClipsHitAndReturnsControlAfterTheClipAndTheDelay) {
    Arm();
    sword->delayAfterAttackFinished = 0;  // the asset: the worn copy keeps its own
    weapon->delayAfterAttackFinished = 0.5f;
    Attack();
    EXPECT_TRUE(wearer->IsPlayingAnimation("Punch"));
    Frames(1);  // 0.25 s
    // Starting the attack does no damage by itself; the hit waits for the clip's event.
    EXPECT_EQ(TargetHealth(), 100);
    Frames(2);  // 0.75 s: past the hit
    EXPECT_EQ(TargetHealth(), 90);
    EXPECT_EQ(Played("Melee").size(), 1u);
    Frames(2);  // 1.25 s: the clip is over, the delay runs
    EXPECT_EQ(returned, 0);
    Frames(2);
    EXPECT_EQ(returned, 1);
    // Another 3 s, in which a late fallback would show up as a second return or a second hit.
    Frames(12);  // long past the fallback: nothing more
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(TargetHealth(), 90);
}

TEST_F(WeaponTest, InstantAttacksAndTargetsOutOfReach) {
    struct Case {
        const char* name;
        Weapon::DamageTiming timing;
        const char* sequence;
        bool checkDistance;
        float targetZ;
        bool plays;
        double health;
    };
    // An instant attack does its damage within the call, with or without a clip. A target 3 units
    // away is missed only when the distance is checked, and even then the clip plays and control
    // returns.
    const Case cases[] = {
        {"instant without a clip", Weapon::DamageTiming::INSTANT, "", false, 1, false, 90},
        {"instant with a clip", Weapon::DamageTiming::INSTANT, "Punch", false, 1, true, 90},
        {"out of reach, checked", Weapon::DamageTiming::INSTANT, "Punch", true, 3, true, 100},
        {"out of reach, unchecked", Weapon::DamageTiming::INSTANT, "Punch", false, 3, true, 90},
    };
    Arm();
    for (const Case& c : cases) {
        // The rows share one target, so the damage of the row before is undone first.
        target->health()->SetHealth(100);
        returned = 0;
        weapon->damageTiming = c.timing;
        weapon->animationSequence = c.sequence;
        target->transform()->SetPosition({0, 0, c.targetZ});
        Attack(c.checkDistance);
        EXPECT_EQ(wearer->IsPlayingAnimation("Punch"), c.plays) << c.name;
        EXPECT_EQ(TargetHealth(), c.health) << c.name;
        Frames(1);
        EXPECT_EQ(returned, 1) << c.name;
        // 2 s, enough for the 1 s clip to end, so the next row cannot mistake it for its own.
        Frames(8);
    }
}

TEST_F(WeaponTest, AnAttackWhoseClipNeverEndsStillHitsAndReturnsOnce) {
    struct Case {
        const char* name;
        bool rig;
        const char* sequence;
        bool removeAnimation;
        // Frames of 0.25 s until control is back: the attack ends, then the return comes on
        // the scheduler's next step.
        int framesBeforeReturn;
    };
    const Case cases[] = {
        {"no animation", false, "Punch", false, 2},
        {"a clip the preset lacks", true, "Kick", false, 2},
        {"the animation removed mid-clip", true, "Punch", true, 7},  // 1 s clip + 0.5 s grace
    };
    for (const Case& c : cases) {
        Arm(c.rig);
        returned = 0;
        weapon->animationSequence = c.sequence;
        Attack();
        // Removed only after the attack has begun, so the clip was already playing when its events
        // stopped coming.
        if (c.removeAnimation) engine::DestroyImmediate(wearer->animation.Get());
        // Stops one frame short, so the two checks of returned pin down the exact frame of the
        // return.
        Frames(c.framesBeforeReturn - 1);
        EXPECT_EQ(returned, 0) << c.name;
        Frames(1);
        EXPECT_EQ(returned, 1) << c.name;
        // The damage is still done although the clip's hit event never came.
        EXPECT_EQ(TargetHealth(), 90) << c.name;
        Frames(12);
        EXPECT_EQ(returned, 1) << c.name;
        EXPECT_EQ(TargetHealth(), 90) << c.name;
        // Arm makes a new pair for each row, so the old one is taken away. The weapon pointer must
        // not be used again until Arm has set it.
        engine::DestroyImmediate(wearer->sceneObject());
        engine::DestroyImmediate(target->sceneObject());
    }
}

TEST_F(WeaponTest, ATargetGoneBeforeTheHitIsNoTargetAndAWearerGoneGetsNoCallBack) {
    Arm();
    Attack();
    // The target goes between the start of the attack and its hit. The attack must notice this,
    // play no hit effect and still give control back.
    engine::DestroyImmediate(target->sceneObject());
    Frames(8);
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(Played("Melee").empty());

    target = MakeCharacter("dummy", false);
    returned = 0;
    Attack();
    // Takes the weapon along with its wearer, so neither the pending hit nor the return may run
    // afterwards.
    engine::DestroyImmediate(wearer->sceneObject());
    Frames(8);
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(TargetHealth(), 100);

    // No action to return to: the attack simply ends.
    Arm();
    // An empty action must not be called when the attack ends, but the hit still has to land.
    weapon->ExecuteAttack(target, {}, false);
    Frames(8);
    EXPECT_EQ(TargetHealth(), 90);
}

TEST_F(WeaponTest, TheWeaponOwnsOneEffectsCopyAndAReEquipFreesTheOldOne) {
    Arm();
    ASSERT_NE(weapon->fx.Get(), nullptr);
    EXPECT_NE(weapon->fx.Get(), melee.get());
    EXPECT_EQ(weapon->fx->weapon.Get(), weapon);
    // The shared asset must stay unbound; writing the weapon into it would tie every user of the
    // asset to this one wearer.
    EXPECT_EQ(melee->weapon.Get(), nullptr);
    // A Ref reads as false once its object is destroyed, which lets the test see the old copy go.
    engine::Ref<WeaponAttackFX> first = weapon->fx;
    std::unique_ptr<GameEquipableItem> held = wearer->equipment->DequipItem("weapon");
    // The same weapon object goes back on, so the weapon pointer stays good while its effects copy
    // is replaced.
    wearer->equipment->EquipItem("weapon", std::move(held));
    EXPECT_FALSE(first);
    ASSERT_NE(weapon->fx.Get(), nullptr);
    EXPECT_EQ(weapon->fx->weapon.Get(), weapon);
}

TEST_F(WeaponTest, ModelsAreMadeOnceOnTheirBoneAndTracersRunLevel) {
    engine::SceneObject* model = engine::SceneObject::Create("Gun");
    model->SetActive(false);
    auto* gun = model->AddComponent<WeaponModel>();
    engine::SceneObject* muzzle = engine::SceneObject::Create("Muzzle", model->transform());
    muzzle->transform()->SetLocalPosition({0, 0, 0.5f});
    gun->muzzlePoint = muzzle->transform();
    Weapon::WeaponEquipModel record;
    record.bone = engine::HumanBodyBones::Head;
    record.itemTemplate = gun;
    // The model and the effects are set on the asset before Arm, because the worn sword is a copy
    // made when it is equipped.
    sword->models.push_back(record);
    // The test keeps ownership, since only the plain pointer is handed over; the tracer has to
    // outlive the attack below.
    auto tracer = std::make_unique<WeaponAttackFXTracer>();
    sword->fx = tracer.get();

    Arm();
    ASSERT_EQ(weapon->models.size(), 1u);
    WeaponModel* copy = weapon->models[0].item.Get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), wearer->transformHead());
    EXPECT_TRUE(copy->sceneObject()->activeSelf());
    std::unique_ptr<GameEquipableItem> held = wearer->equipment->DequipItem("weapon");
    // Taking the weapon off hides the model instead of destroying it, so putting it on again shows
    // the same object rather than a second one.
    EXPECT_FALSE(copy->sceneObject()->activeSelf());
    wearer->equipment->EquipItem("weapon", std::move(held));
    EXPECT_EQ(weapon->models[0].item.Get(), copy);
    EXPECT_TRUE(copy->sceneObject()->activeSelf());

    // The muzzle is 2 units up; a target on the ground still gets a level tracer.
    target->transform()->SetPosition({0, 0, 4});
    Attack();
    // 0.75 s, just past the hit, when the tracer's line has been drawn and still exists.
    Frames(3);
    auto lines = engine::FindObjectsOfType<engine::LineRenderer>();
    ASSERT_EQ(lines.size(), 1u);
    const engine::Vector3 from = lines[0]->GetPosition(0);
    const engine::Vector3 to = lines[0]->GetPosition(1);
    EXPECT_NEAR(from.y, 2, 1e-4);
    // The end takes the height of the muzzle and not that of the target at 0, so the line runs
    // level and only moves forward.
    EXPECT_NEAR(to.y, from.y, 1e-4);
    EXPECT_GT(to.z, from.z);
    EXPECT_EQ(Played("Blood").size(), 1u);
}

}  // namespace
}  // namespace worldtest
