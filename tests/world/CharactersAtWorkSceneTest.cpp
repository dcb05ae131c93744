// Characters at work, played by script at 60 frames a second: an enemy armed by default waits,
// chases the player who walks away, hits at its clip's hit, waits while the player is frozen,
// chases again and dies; an enemy without a "Death" clip still goes; the player crafts,
// stores and equips items and casts a skill; and a player killed mid-round comes back from its
// record (also from a hand-damaged one) without seeing a once-only line again.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/serialization/Json.h"
#include "tests/support/TempFolder.h"
#include "tests/world/items/ItemFixture.h"
#include "world/characters/BaseEnemyCharacter.h"
#include "world/characters/EnemyCharacter.h"
#include "world/items/EntitySkillCollection.h"
#include "world/items/SkillDatabase.h"

namespace worldtest {
namespace {

using Tavik::Core::BaseEnemyCharacter;
using Tavik::Core::BasePlayerCharacter;

constexpr float kFrame = 1.0f / 60.0f;

class CharactersAtWorkSceneTest : public ItemFixture {
protected:
    CharactersAtWorkSceneTest() {
        BasePlayerCharacter::_DoWhenLocalPlayerExists().clear();
        auto* skills = engine::SceneObject::Create("SkillDatabase")->AddComponent<Tavik::Components::SkillDatabase>();
        rage = std::make_unique<Skill>();
        rage->type = "rage";
        rage->name = "Rage";
        rage->baseDuration = 2.0f;
        rage->baseCooldownTime = 4.0f;
        rage->fixedStats.push_back({StatOf("damage"), 5});
        skills->list.emplace_back(rage.get());
    }
    ~CharactersAtWorkSceneTest() override {
        DestroyAllObjects();
        BasePlayerCharacter::_DoWhenLocalPlayerExists().clear();
    }

    // An enemy on a rig with an agent, the sword as its default weapon.
    EnemyCharacter* MakeEnemy(const std::string& name, engine::Vector3 at, bool withDeathClip = true) {
        return MakeWalker<EnemyCharacter>(
            name,
            [&](EnemyCharacter& c) {
                c.useCharacterEquipmentModule = true;
                c.equipment = c.sceneObject()->AddComponent<CharacterEquipment>();
                c.equipment->defaultEquipment.push_back({"weapon", sword});
            },
            true, at, withDeathClip);
    }
    // The player "hole" on a rig, with its items, equipment and skills.
    BasePlayerCharacter* MakePlayer(engine::Vector3 at = {}) {
        engine::SceneObject* object = MakeRig("Player");
        object->transform()->SetPosition(at);
        return Make<BasePlayerCharacter>(
            "hole",
            [](BasePlayerCharacter& c) {
                ModulesOff(c);
                c.useItemInventoryModule = c.useCharacterEquipmentModule = c.useSkillCollectionModule = true;
            },
            object);
    }
    // An NPC "merchant" with a speech bubble whose typewriter shows a line at once.
    GameCharacter* MakeMerchant() {
        engine::SceneObject* rig = MakeRig("Merchant");
        CharacterDialog* bubble = AddBubble(rig);
        bubble->player->charactersPerSecond = 1000.0f;
        return Make<GameCharacter>("merchant", [&](GameCharacter& c) { c.dialog = bubble; }, rig);
    }
    std::unique_ptr<GameEquipableItem> CraftRing() {
        Crafting::Context context;
        context.luck = 1.0f;
        std::unique_ptr<GameItem> made = Tavik::ItemSystem::ItemDatabase::CraftInstance("ring", &context);
        return std::unique_ptr<GameEquipableItem>(dynamic_cast<GameEquipableItem*>(made.release()));
    }
    static double Damage(const BasePlayerCharacter& p) { return p.combinedStats->GetStatValue("damage"); }
    static std::string JobName(const EnemyCharacter& enemy) {
        const auto job = enemy.jobManager->CurrentJob();
        return job ? job->GetName() : "none";
    }
    void Frames60(int n) { engine.RunFrames(n, kFrame); }

    std::unique_ptr<Skill> rage;
    engine::LogCapture log;
};

// ---- The enemy's round -------------------------------------------------------------------

TEST_F(CharactersAtWorkSceneTest, AnArmedEnemyChasesHitsAtTheClipsHitWaitsForAFrozenPlayerAndDies) {
    BasePlayerCharacter* player = MakePlayer({5, 0, 0});
    engine::Ref<EnemyCharacter> brute = MakeEnemy("brute", {0, 0, 0});
    Frames60(30);
    ASSERT_TRUE(brute->equipment->hasWeaponEquipped());
    EXPECT_EQ(brute->equipment->currentWeapon()->damageTiming, Weapon::DamageTiming::FROM_ANIMATION);
    EXPECT_EQ(JobName(*brute), "Wait Job");  // 5 units: out of reach

    // The player steps within reach and walks away at 4 units a second for a second and a half,
    // then stops; the brute (5 units a second) follows, aiming anew where the player is about
    // every half second. (While the player walks, each aim is two units behind by the next, so
    // the brute catches up only once the player stops.)
    player->transform()->SetPosition({2.5f, 0, 0});
    Frames60(1);
    ASSERT_EQ(JobName(*brute), "Move To Object");
    EXPECT_EQ(brute->target.Get(), player);
    std::vector<int> repathFrames;
    engine::Vector3 aim = brute->agent->destination();
    int frame = 0;
    for (; frame < 600 && brute->jobManager->CurrentJob(); ++frame) {
        if (frame < 90)
            player->transform()->SetPosition(player->transform()->position() + engine::Vector3(4.0f * kFrame, 0, 0));
        Frames60(1);
        if (brute->agent->destination() == aim) continue;
        aim = brute->agent->destination();
        repathFrames.push_back(frame);
        // Where the player stood at that frame's step (it moves before the step).
        EXPECT_EQ(aim, player->transform()->position());
    }
    ASSERT_EQ(brute->jobManager->CurrentJob(), nullptr) << "the brute never arrived";
    ASSERT_GE(repathFrames.size(), 3u);
    for (size_t i = 1; i < repathFrames.size(); ++i) {
        const float gap = static_cast<float>(repathFrames[i] - repathFrames[i - 1]) * kFrame;
        EXPECT_GE(gap, 0.5f - 1e-4f) << "repath " << i;
        EXPECT_LE(gap, 0.5f + kFrame + 1e-4f) << "repath " << i;
    }

    // Arrived: the punch plays, and the sword's damage lands at the clip's hit, half a second
    // into the one-second clip.
    EXPECT_TRUE(brute->IsPlayingAnimation("Punch"));
    EXPECT_GT(brute->transform()->forward().x, 0.9f);
    int hitFrame = 0;
    while (player->health()->health == 100 && hitFrame < 120) {
        Frames60(1);
        ++hitFrame;
    }
    EXPECT_NEAR(hitFrame * kFrame, 0.5f, 2 * kFrame);
    EXPECT_EQ(player->health()->health, 90);

    // Frozen: when the punch is over the brute waits, and goes on waiting.
    player->SetFrozen(true);
    Frames60(120);
    EXPECT_EQ(JobName(*brute), "Wait Job");
    EXPECT_FALSE(brute->target);
    EXPECT_EQ(player->health()->health, 90);

    // Free again and a little out of reach: chased again.
    player->SetFrozen(false);
    player->transform()->SetPosition(brute->transform()->position() + engine::Vector3(2.8f, 0, 0));
    Frames60(1);
    EXPECT_EQ(JobName(*brute), "Move To Object");

    // Killed mid-chase: it stops, plays "Death", is no longer found alive, and goes at the
    // clip's end (two seconds), well before the fallback.
    const engine::Vector3 fell = brute->transform()->position();
    brute->health()->TakeDamage(1000);
    EXPECT_EQ(brute->jobManager->CurrentJob(), nullptr);
    EXPECT_FALSE(brute->agent->enabled());
    EXPECT_TRUE(brute->IsPlayingAnimation("Death"));
    EXPECT_EQ(BaseEnemyCharacter::FindNearest(fell), nullptr);
    EXPECT_EQ(BaseEnemyCharacter::FindNearest(fell, false), brute.Get());
    Frames60(114);  // 1.9 s
    ASSERT_TRUE(brute);
    EXPECT_EQ(brute->transform()->position(), fell);
    Frames60(12);  // 2.1 s
    EXPECT_FALSE(brute);
    EXPECT_EQ(BaseEnemyCharacter::FindNearest(fell, false), nullptr);

    // An enemy whose rig has no "Death" clip is gone on the next frame all the same.
    engine::Ref<EnemyCharacter> plain = MakeEnemy("plain", {-4, 0, 0}, false);
    Frames60(1);
    plain->health()->TakeDamage(1000);
    Frames60(1);
    EXPECT_FALSE(plain);
    EXPECT_TRUE(BaseEnemyCharacter::objects.empty());
}

// ---- The player's gear -------------------------------------------------------------------

TEST_F(CharactersAtWorkSceneTest, ThePlayerCraftsStoresEquipsAndCastsASkillThatCountsWhileActive) {
    BasePlayerCharacter* player = MakePlayer();
    Frames60(1);
    std::unique_ptr<GameEquipableItem> stored = CraftRing();
    ASSERT_TRUE(stored);
    GameEquipableItem* kept = stored.get();
    const double storedDamage = kept->stats.GetStatValue("damage");
    EXPECT_GE(storedDamage, 1);
    EXPECT_LE(storedDamage, 5);
    ASSERT_TRUE(player->itemInventory->AddItem(std::move(stored)));
    EXPECT_EQ(player->itemInventory->GetItem(0), kept);

    std::unique_ptr<GameEquipableItem> worn = CraftRing();
    const double wornDamage = worn->stats.GetStatValue("damage");
    player->equipment->EquipItem("weapon", std::string_view("sword"));
    player->equipment->EquipItem("neck", std::move(worn));
    Frames60(1);
    EXPECT_TRUE(player->equipment->hasWeaponEquipped());
    EXPECT_DOUBLE_EQ(Damage(*player), 10 + wornDamage);
    EXPECT_EQ(player->health()->maxHealth, 120);

    Skill* cast = player->skills->AddSkill("rage", 0);
    ASSERT_NE(cast, nullptr);
    EXPECT_DOUBLE_EQ(Damage(*player), 10 + wornDamage);  // held, not active
    cast->Cast();
    EXPECT_TRUE(cast->isActive);
    EXPECT_DOUBLE_EQ(Damage(*player), 15 + wornDamage);
    Frames60(114);  // 1.9 s
    EXPECT_DOUBLE_EQ(Damage(*player), 15 + wornDamage);
    Frames60(12);  // 2.1 s
    EXPECT_FALSE(cast->isActive);
    EXPECT_FALSE(cast->isReady);
    EXPECT_DOUBLE_EQ(Damage(*player), 10 + wornDamage);
    EXPECT_DOUBLE_EQ(player->finalStats().GetStatValue("damage"), 10 + wornDamage);
}

// ---- Killed and started again ------------------------------------------------------------

// What the child reports after each completed frame.
struct Report {
    std::int32_t frame = 0;
    std::int32_t rarity = 0;
    double storedDamage = 0;
};

TEST_F(CharactersAtWorkSceneTest, AKilledRoundComesBackFromTheRecordAndADamagedRecordLoadsWhatItCan) {
    const engine::testing::TempFolder dir("hole-scene-kill");
    const std::filesystem::path file = dir / "prefs.db";
    const Report last = KillMidRound<Report>(
        [&](int reports) -> int {
            if (!UseStoreFile(file)) return 2;
            BasePlayerCharacter* player = MakePlayer();
            GameCharacter* merchant = MakeMerchant();
            engine.Step(kFrame);
            Report report;
            std::unique_ptr<GameEquipableItem> stored = CraftRing();
            report.rarity = static_cast<std::int32_t>(stored->rarity);
            report.storedDamage = stored->stats.GetStatValue("damage");
            if (!player->itemInventory->AddItem(std::move(stored), 2)) return 4;
            player->equipment->EquipItem("weapon", std::string_view("sword"));
            player->equipment->EquipItem("neck", Equipable("ring"));
            if (!player->skills->AddSkill("rage", 0)) return 5;
            if (!merchant->dialog->ShowIfNotSeen("merchant-secret", "Psst, the left crate is heavier.")) return 6;
            for (report.frame = 1;; ++report.frame) {
                engine.Step(kFrame);
                if (write(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) return 3;
            }
        },
        40);
    ASSERT_GE(last.frame, 40);

    auto opened = engine::PreferenceStore::Open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    engine::PreferenceStore::SetCurrent(std::move(*opened));
    BasePlayerCharacter* back = MakePlayer();
    GameCharacter* merchant = MakeMerchant();
    Frames60(1);
    auto* ring = dynamic_cast<GameEquipableItem*>(back->itemInventory->GetItem(2));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->type, "ring");
    EXPECT_EQ(static_cast<std::int32_t>(ring->rarity), last.rarity);
    EXPECT_DOUBLE_EQ(ring->stats.GetStatValue("damage"), last.storedDamage);
    EXPECT_TRUE(back->equipment->hasWeaponEquipped());
    EXPECT_EQ(back->equipment->GetItemInSlot("neck")->type, "ring");
    EXPECT_EQ(back->health()->maxHealth, 120);
    EXPECT_DOUBLE_EQ(Damage(*back), 10);
    ASSERT_NE(back->skills->GetSkill("rage"), nullptr);
    EXPECT_EQ(back->skills->GetSkill("rage")->name, "Rage");
    EXPECT_FALSE(merchant->dialog->ShowIfNotSeen("merchant-secret", "Psst, the left crate is heavier."));
    EXPECT_FALSE(merchant->dialog->visible);

    // The record damaged by hand: unknown ids, a slot that is no number, a rarity out of
    // range, a level past 32 bits. What can be read loads.
    engine::JsonNode record = engine::JsonNode::parse(Prefs().GetString("hole.saveData"));
    engine::JsonNode& stored = record["itemInventory"]["list"][0]["item"];
    stored["rarity"] = 9;
    stored["level"] = 1e12;
    record["itemInventory"]["list"].push_back(engine::JsonNode::parse(R"({"slot":3,"item":{"id":"ghost"}})"));
    record["itemInventory"]["list"].push_back(engine::JsonNode::parse(R"({"slot":"four","item":{"id":"apple"}})"));
    record["equipment"]["list"].push_back(engine::JsonNode::parse(R"({"slot":"feet","item":{"id":"nothing"}})"));
    record["skills"]["list"].push_back(engine::JsonNode::parse(R"({"skill":"missing","slot":1})"));
    Prefs().SetString("hole.saveData", engine::Json::Dump(record));
    log.Clear();
    BasePlayerCharacter* damaged = MakePlayer();
    Frames60(1);
    ring = dynamic_cast<GameEquipableItem*>(damaged->itemInventory->GetItem(2));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->rarity, Rarity::Standard);
    EXPECT_EQ(ring->level, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(damaged->itemInventory->GetItem(3), nullptr);
    EXPECT_TRUE(damaged->equipment->hasWeaponEquipped());
    EXPECT_EQ(damaged->equipment->GetItemInSlot("feet"), nullptr);
    EXPECT_NE(damaged->skills->GetSkill("rage"), nullptr);
    EXPECT_EQ(damaged->skills->GetSkill("missing"), nullptr);
    EXPECT_GE(log.Count(engine::LogType::Warning), 4);
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
}

}  // namespace
}  // namespace worldtest
