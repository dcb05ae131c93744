// The skill collection: stats that count while a skill is active, removing skills (their
// handlers, their stats and their pending end calls), set-up with defaults, and the saved
// record with damaged and unknown elements.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/serialization/Json.h"
#include "tests/world/items/SkillFixture.h"
#include "world/characters/GameCharacter.h"

namespace worldtest {
namespace {

using EntitySkillCollectionTest = SkillFixture;
using SavedSkill = EntitySkillCollection::SavedSkill;

// ---- Stats while active -----------------------------------------------------------------

TEST_F(EntitySkillCollectionTest, ASkillsStatsCountInTheCharactersStatsExactlyWhileItIsActive) {
    // Rage gives 30 damage for 2 seconds and calm gives 5 for 4 seconds, so the total steps from
    // 35 to 5 to 0 as they run out.
    AddSkill("rage", 2, 6, 30);
    AddSkill("calm", 4, 6, 5);
    auto* player = MakePlayer();
    Skill* rage = player->skills->AddSkill("rage", 0);
    Skill* calm = player->skills->AddSkill("calm", 1);
    BeginGameTime();

    rage->Cast();
    calm->Cast();
    EXPECT_EQ(player->finalStats().GetStatValue("damage"), 35);
    Frames(8);  // 2 s: rage's active time is over
    EXPECT_EQ(player->finalStats().GetStatValue("damage"), 5);
    // Another 2 seconds bring the total to 4, the end of calm's active time.
    Frames(8);
    EXPECT_EQ(player->finalStats().GetStatValue("damage"), 0);
}

// ---- Removing ---------------------------------------------------------------------------

TEST_F(EntitySkillCollectionTest, RemovingASkillDropsItsStatsAtOnceAndItsEndCallsTouchNothing) {
    AddSkill("rage", 2, 6, 30);
    auto* player = MakePlayer();
    EntitySkillCollection* skills = player->skills.Get();
    Skill* rage = skills->AddSkill("rage", 0);
    // The Ref turns false once the skill is gone. The raw pointer would dangle and could not be
    // tested.
    const engine::Ref<Skill> rageRef(rage);
    int changes = 0;
    // Attached after the skill was added, so the count covers the removal alone.
    skills->onCollectionChanged.Add([&] { ++changes; });
    BeginGameTime();
    rage->Cast();
    // Shows that the stats were counting, without which the zeros after the removal would prove
    // nothing.
    ASSERT_EQ(skills->stats.GetStatValue("damage"), 30);

    skills->RemoveSkill(rage);
    EXPECT_EQ(skills->stats.GetStatValue("damage"), 0);
    EXPECT_EQ(player->finalStats().GetStatValue("damage"), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(rageRef);  // freed with its record
    int rebuilt = 0;
    // Attached after the removal, whose own update of the stats must not be counted. From here a
    // late end call that touched the stats would show up.
    skills->stats.onCollectionChanged.Add([&] { ++rebuilt; });
    // Eight frames make 2 seconds, so thirty make 7.5.
    Frames(30);  // past both end calls of the removed skill
    EXPECT_EQ(rebuilt, 0);
    EXPECT_TRUE(skills->list.empty());
}

// Unlike a removal, this takes away the character, the collection and the skill together while the
// cast's end calls are still pending.
TEST_F(EntitySkillCollectionTest, DestroyingTheCollectionWithASkillMidCastLeavesNothingToCall) {
    AddSkill("rage", 2, 6, 30);
    auto* npc = Make<GameCharacter>("npc");
    Skill* rage = npc->skills->AddSkill("rage", 0);
    const engine::Ref<Skill> rageRef(rage);
    BeginGameTime();
    rage->Cast();
    engine::DestroyImmediate(npc->sceneObject());
    EXPECT_FALSE(rageRef);
    Frames(30);  // the end calls find no skill (under the address checker, no freed memory)
}

TEST_F(EntitySkillCollectionTest, SlotsMayRepeatAndRemovingBySlotTakesEveryRecordOfIt) {
    AddSkill("dash", 1, 1);
    AddSkill("heal", 1, 1);
    auto* player = MakePlayer();
    EntitySkillCollection* skills = player->skills.Get();
    // Slot 3 gets dash and heal, and slot 4 a second dash, so lookup by name and removal by slot
    // both face duplicates.
    Skill* first = skills->AddSkill("dash", 3);
    skills->AddSkill("heal", 3);
    skills->AddSkill(Copy("dash"), 4);
    // Of two dashes, the name finds the one added first.
    EXPECT_EQ(skills->GetSkill("dash"), first);
    EXPECT_EQ(skills->GetSkill(first), first);
    EXPECT_EQ(skills->GetSkill("ghost"), nullptr);
    // An unknown name gives null and adds no record, as the list size checked below confirms.
    EXPECT_EQ(skills->AddSkill("ghost", 5), nullptr);

    // Removing by pointer takes that one record: heal keeps slot 3 occupied and the second dash
    // stays.
    skills->RemoveSkill(first);
    EXPECT_FALSE(skills->IsSlotEmpty(3));
    // An integer argument means the slot number, not a position in the list.
    skills->RemoveSkill(3);
    EXPECT_TRUE(skills->IsSlotEmpty(3));
    ASSERT_EQ(skills->list.size(), 1u);
    EXPECT_EQ(skills->list[0].slotID, 4);
    // Every change saved the player.
    EXPECT_EQ(engine::JsonNode::parse(Prefs().GetString("hole.saveData"))["skills"],
              engine::JsonNode::parse(R"({"list":[{"skill":"dash","slot":4}]})"));
}

// ---- Set-up, saving and loading ---------------------------------------------------------

TEST_F(EntitySkillCollectionTest, DefaultsFillEmptySlotsOnlyAndASavedRecordReplacesThem) {
    Skill* dash = AddSkill("dash", 1, 1);
    Skill* heal = AddSkill("heal", 1, 1);
    Skill* nova = AddSkill("nova", 1, 1);
    // Shared by both characters. The defaults have to be in place before the character sets itself
    // up, so they are given in this callback.
    auto withDefaults = [&](GameCharacter& c) {
        c.skills = c.sceneObject()->AddComponent<EntitySkillCollection>();
        // Dash and nova both ask for slot 0. The first one listed gets it and nova is left out, so
        // two skills remain.
        c.skills->defaultSkills = {SavedSkill{dash, 0}, SavedSkill{nova, 0}, SavedSkill{heal, 1}};
    };
    auto* fresh = Make<GameCharacter>("npc", withDefaults);
    ASSERT_EQ(fresh->skills->list.size(), 2u);
    EXPECT_EQ(fresh->skills->list[0].skill->type, "dash");
    EXPECT_EQ(fresh->skills->list[1].skill->type, "heal");
    EXPECT_FALSE(Prefs().HasKey("npc.saveData"));  // the set-up does not save

    // The record names heal alone. Slot 0 must stay empty although two defaults ask for it, which
    // shows that defaults do not top up a saved list.
    Prefs().SetString("npc2.saveData", R"({"skills":{"list":[{"skill":"heal","slot":1}]}})");
    auto* loaded = Make<GameCharacter>("npc2", withDefaults, engine::SceneObject::Create("npc2"));
    ASSERT_EQ(loaded->skills->list.size(), 1u);
    EXPECT_EQ(loaded->skills->list[0].skill->type, "heal");
    EXPECT_EQ(loaded->skills->list[0].slotID, 1);
}

TEST_F(EntitySkillCollectionTest, ADamagedRecordLoadsWhatItCanAndARecordWithoutAListChangesNothing) {
    AddSkill("dash", 1, 1);
    AddSkill("heal", 1, 1);
    auto* player = MakePlayer();
    EntitySkillCollection* skills = player->skills.Get();
    // A collection without skills still writes an empty list.
    EXPECT_EQ(skills->SerializeJSON(), engine::JsonNode::parse(R"({"list":[]})"));
    // This skill in slot 7 is the marker: it has to survive the unusable records below and
    // disappear when a proper list is loaded.
    skills->AddSkill("heal", 7);

    // An array, an object without a list, a list that is not an array, null and a number: none of
    // them clears what is held.
    for (const char* unchanged : {R"([{"skill":"dash","slot":0}])", R"({"slots":[]})", R"({"list":{"skill":"dash"}})",
                                  "null", "12"}) {
        skills->DeserializeJSON(engine::JsonNode::parse(unchanged));
        ASSERT_EQ(skills->list.size(), 1u) << unchanged;
        EXPECT_EQ(skills->list[0].slotID, 7) << unchanged;
    }

    engine::LogCapture log;
    int changes = 0;
    skills->onCollectionChanged.Add([&] { ++changes; });
    // Two of eight elements load. An unknown name, a name that is a number, a missing name, a bare
    // string, and slots of 1.5 and "3" are skipped with a warning each. A slot too large for 32
    // bits is clamped to 2147483647, and a negative slot is kept, both without a warning.
    skills->DeserializeJSON(engine::JsonNode::parse(R"({"list":[
        {"skill":"ghost","slot":0}, {"skill":5,"slot":1}, {"slot":2}, "dash", {"skill":"heal","slot":1.5},
        {"skill":"heal","slot":"3"}, {"skill":"dash","slot":99999999999}, {"skill":"heal","slot":-2}]})"));
    EXPECT_EQ(skills->SerializeJSON(),
              engine::JsonNode::parse(R"({"list":[{"skill":"dash","slot":2147483647},{"skill":"heal","slot":-2}]})"));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 6);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "ghost"), 1);
    // The whole load counts as one change, however many elements it holds.
    EXPECT_EQ(changes, 1);
}

TEST_F(EntitySkillCollectionTest, SkillsComeBackAfterARestart) {
    AddSkill("dash", 1, 1);
    AddSkill("heal", 1, 1);
    auto* player = MakePlayer();
    // Slot 1 is filled before slot 0, so the checks below can tell that the list returns in the
    // order of adding, not sorted by slot.
    player->skills->AddSkill("heal", 1);
    player->skills->AddSkill("dash", 0);
    // Nothing is saved explicitly before this: the record in Prefs comes from the two adds.
    engine::DestroyImmediate(player->sceneObject());

    auto* again = MakePlayer();
    ASSERT_EQ(again->skills->list.size(), 2u);
    EXPECT_EQ(again->skills->list[0].skill->type, "heal");
    EXPECT_EQ(again->skills->list[1].skill->type, "dash");
    EXPECT_EQ(again->skills->list[1].slotID, 0);
    // A skill that has just been loaded can be cast at once.
    EXPECT_TRUE(again->skills->GetSkill("dash")->isReady);
}

}  // namespace
}  // namespace worldtest
