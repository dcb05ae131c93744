// Skills: casting on game time (pause and half speed), forced casts over a running cooldown,
// the cooldown reduction of the local player, the effect object, upgradable skills.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "framework/data/PurchasableItem.h"
#include "tests/world/items/SkillFixture.h"
#include "world/items/BaseUpgradableSkill.h"
#include "world/items/SkillExecutable.h"
#include "world/items/SkillReference.h"

namespace worldtest {

// Notes each run: where its copy stood and which skill ran it.
struct RecordingEffect : SkillExecutable {
    static inline std::vector<engine::Vector3> runsAt;
    static inline std::vector<Skill*> runsFor;
    void Execute(Skill* skill) override {
        runsAt.push_back(transform()->position());
        runsFor.push_back(skill);
    }
};

struct CountingEffect : SkillExecutable {
    static inline int runs = 0;
    void Execute(Skill*) override { ++runs; }
};

// Once armed, takes the effect off each new copy of its object as the copy is created.
struct EffectRemover : engine::Component {
    static inline bool armed = false;
    void OnCreate() override {
        if (!armed) return;
        if (auto* effect = sceneObject()->GetComponent<SkillExecutable>()) engine::DestroyImmediate(effect);
    }
};

}  // namespace worldtest

ENGINE_REGISTER(worldtest::RecordingEffect, SkillExecutable);

namespace worldtest {
namespace {

class SkillTest : public SkillFixture {};

// ---- Casting on game time ---------------------------------------------------------------

TEST_F(SkillTest, ActiveTimeAndCooldownEndOnGameTimeSoFillsAndFlagsAgreeUnderPauseAndHalfSpeed) {
    AddSkill("dash", 2, 4);
    std::unique_ptr<Skill> dash = Copy("dash");
    int finished = 0, readied = 0;
    dash->onFinish.Add([&] { ++finished; });
    dash->onReady.Add([&] { ++readied; });
    BeginGameTime();
    engine::Time::SetTimeScale(0.5f);

    dash->Cast();
    EXPECT_FALSE(dash->isReady);
    EXPECT_TRUE(dash->isActive);
    EXPECT_FLOAT_EQ(dash->cooldownDt(), 0.0f);
    EXPECT_FLOAT_EQ(dash->cooldownSecondsLeft(), 4.0f);

    Frames(15);  // 3.75 s real, 1.875 s of game time
    EXPECT_TRUE(dash->isActive);
    EXPECT_LT(dash->durationDt(), 1.0f);
    Frames(1);  // 2 s of game time: the active time is over, on the same frame as its fill
    EXPECT_FALSE(dash->isActive);
    EXPECT_FLOAT_EQ(dash->durationDt(), 1.0f);
    EXPECT_EQ(finished, 1);

    // Paused, nothing moves, however much real time passes.
    engine.Pause(true);
    Frames(40);
    EXPECT_FLOAT_EQ(dash->cooldownSecondsLeft(), 2.0f);
    EXPECT_FALSE(dash->isReady);
    engine.Pause(false);

    Frames(15);
    EXPECT_FALSE(dash->isReady);
    EXPECT_GT(dash->cooldownSecondsLeft(), 0.0f);
    Frames(1);
    EXPECT_TRUE(dash->isReady);
    EXPECT_FLOAT_EQ(dash->cooldownDt(), 1.0f);
    EXPECT_FLOAT_EQ(dash->cooldownSecondsLeft(), 0.0f);
    EXPECT_EQ(readied, 1);
    EXPECT_EQ(finished, 1);
}

TEST_F(SkillTest, ACastThatIsNotReadyDoesNothingAndAZeroDurationEndsAtTheNextStep) {
    AddSkill("blink", 0, 10);
    std::unique_ptr<Skill> blink = Copy("blink");
    EXPECT_FLOAT_EQ(blink->cooldownDt(), 1.0f);  // never cast
    EXPECT_FLOAT_EQ(blink->cooldownSecondsLeft(), 0.0f);
    int casts = 0;
    blink->onCast.Add([&] { ++casts; });
    BeginGameTime();

    blink->Cast();
    EXPECT_TRUE(blink->isActive);
    Frames(1);
    EXPECT_FALSE(blink->isActive);
    blink->Cast();  // cooling down, not forced
    EXPECT_EQ(casts, 1);
    EXPECT_FALSE(blink->isReady);

    blink->ResetCooldown();
    EXPECT_FLOAT_EQ(blink->cooldownDt(), 1.0f);
    EXPECT_FALSE(blink->isReady);  // only the readings change
}

TEST_F(SkillTest, AForcedCastSupersedesTheEndCallsOfTheEarlierCast) {
    AddSkill("rage", 3, 5, 10);
    auto* player = MakePlayer();
    Skill* rage = player->skills->AddSkill("rage", 0);
    int finished = 0, readied = 0;
    rage->onFinish.Add([&] { ++finished; });
    rage->onReady.Add([&] { ++readied; });
    BeginGameTime();

    rage->Cast();
    EXPECT_EQ(player->skills->stats.GetStatValue("damage"), 10);
    Frames(8);  // 2 s
    rage->Cast(std::nullopt, true);
    Frames(4);  // 3 s: the first cast's end of active time
    EXPECT_TRUE(rage->isActive);
    EXPECT_EQ(player->skills->stats.GetStatValue("damage"), 10);
    Frames(8);  // 5 s: the first cast's end of cooldown, and the second cast's end of active time
    EXPECT_FALSE(rage->isReady);
    EXPECT_FALSE(rage->isActive);
    EXPECT_EQ(player->skills->stats.GetStatValue("damage"), 0);
    Frames(8);  // 7 s
    EXPECT_TRUE(rage->isReady);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(readied, 1);
}

// ---- The cooldown reduction -------------------------------------------------------------

TEST_F(SkillTest, TheCooldownIsShortenedByTheLocalPlayersReductionAndABadDivisorGivesTheBase) {
    AddSkill("dash", 1, 10);
    std::unique_ptr<Skill> dash = Copy("dash");
    EXPECT_FLOAT_EQ(dash->cooldownTime(), 10.0f);  // no local player

    struct Case {
        double reduce;
        float cooldown;
        int errors;
    };
    const Case cases[] = {
        {25, 8, 0}, {0, 10, 0}, {100, 5, 0}, {-50, 20, 0}, {-100, 10, 1}, {-150, 10, 0}, {0, 10, 0}, {-150, 10, 1},
    };
    MakePlayer();
    for (const Case& c : cases) {
        engine::LogCapture log;
        playerStats.SetStat("cooldown.reduce", c.reduce);
        // Read twice, as a view reads it every frame: one error line while the reduction stays
        // unusable, not one per read.
        EXPECT_FLOAT_EQ(dash->cooldownTime(), c.cooldown) << c.reduce;
        EXPECT_FLOAT_EQ(dash->cooldownTime(), c.cooldown) << c.reduce;
        EXPECT_EQ(log.Count(engine::LogType::Error, "cooldown"), c.errors) << c.reduce;
    }
}

// ---- The effect object ------------------------------------------------------------------

TEST_F(SkillTest, EachCastRunsAFreshCopyOfTheTemplateAtThePositionAndDestroysIt) {
    engine::SceneObject* templateObject = engine::SceneObject::Create("Shockwave");
    auto* recording = templateObject->AddComponent<RecordingEffect>();
    engine::SceneObject* brokenObject = engine::SceneObject::Create("Broken");
    auto* counting = brokenObject->AddComponent<CountingEffect>();
    brokenObject->AddComponent<EffectRemover>();
    EffectRemover::armed = true;
    RecordingEffect::runsAt.clear();
    RecordingEffect::runsFor.clear();
    CountingEffect::runs = 0;

    Skill* shock = AddSkill("shock", 0, 1);
    shock->template_ = recording;
    AddSkill("broken", 0, 1)->template_ = counting;
    std::unique_ptr<Skill> copy = Copy("shock");
    std::unique_ptr<Skill> broken = Copy("broken");
    BeginGameTime();

    copy->Cast(engine::Vector3(3, 0, 4), true);
    copy->Cast(std::nullopt, true);
    EXPECT_EQ(RecordingEffect::runsAt, (std::vector<engine::Vector3>{{3, 0, 4}, {0, 0, 0}}));
    EXPECT_EQ(RecordingEffect::runsFor, (std::vector<Skill*>{copy.get(), copy.get()}));

    // A copy that has lost its effect runs nothing, and the cast goes on.
    int casts = 0;
    broken->onCast.Add([&] { ++casts; });
    broken->Cast();
    EffectRemover::armed = false;
    EXPECT_EQ(CountingEffect::runs, 0);
    EXPECT_EQ(casts, 1);

    // Outside a frame the copies go at once; none is left over.
    EXPECT_EQ(engine::Find("Shockwave(Clone)"), nullptr);
    EXPECT_EQ(engine::Find("Broken(Clone)"), nullptr);
}

// ---- Upgradable skills ------------------------------------------------------------------

TEST_F(SkillTest, AnUpgradableSkillRebuildsItsStatsOnEveryLevelChangeAndSavesThePurchasable) {
    auto upgrade = std::make_unique<PurchasableItemScriptable>();
    auto* authored = AddSkill<Tavik::Core::BaseUpgradableSkill>("nova", 1, 1, 5);
    authored->purchasable = upgrade.get();
    std::unique_ptr<Skill> nova = SkillReference("nova").CreateInstance();
    ASSERT_NE(nova, nullptr);
    EXPECT_EQ(nova->stats.GetStatValue("damage"), 5);

    int rebuilt = 0;
    nova->stats.onCollectionChanged.Add([&] { ++rebuilt; });
    upgrade->SetLevel(2);
    upgrade->SetLevel(3);
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(nova->SerializeJSON(), upgrade->SerializeJSON());

    nova.reset();
    upgrade->SetLevel(4);  // the copy is gone: nothing is called
    EXPECT_EQ(upgrade->onLevelChanged.Count(), 0u);
}

TEST_F(SkillTest, AReferenceResolvesThroughTheDatabase) {
    Skill* dash = AddSkill("dash", 1, 1);
    SkillReference unset("");
    EXPECT_EQ(unset.data(), nullptr);
    EXPECT_EQ(unset.type, "NONE");
    EXPECT_EQ(SkillReference("dash").data(), dash);
    EXPECT_EQ(SkillReference("ghost").CreateInstance(), nullptr);
}

}  // namespace
}  // namespace worldtest
