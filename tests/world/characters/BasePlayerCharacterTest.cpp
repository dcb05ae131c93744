// The local player: the order of its creation and start, the actions waiting for it, saving
// (every saving module, a save asked for during the load, pause, focus, quit, a killed
// process), freezing with its marker, and death and respawn with and without a death clip.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/serialization/Json.h"
#include "tests/support/TempFolder.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/characters/CharacterCosmetics.h"
#include "world/items/CharacterEquipment.h"
#include "world/items/EntityItemInventory.h"
#include "world/items/EntitySkillCollection.h"
#include "world/items/SkillDatabase.h"
#include "world/items/ItemDatabase.h"
#include "world/items/Weapon.h"

namespace worldtest {
namespace {

using Tavik::Core::BasePlayerCharacter;

class BasePlayerCharacterTest : public CharacterFixture {
protected:
    BasePlayerCharacterTest() { BasePlayerCharacter::_DoWhenLocalPlayerExists().clear(); }
    ~BasePlayerCharacterTest() override { BasePlayerCharacter::_DoWhenLocalPlayerExists().clear(); }

    static std::vector<std::string>& Trace() {
        static std::vector<std::string> trace;
        return trace;
    }
};

// A level module that notes when it is set up and loaded, and whether the player was already
// published then.
struct TracingLevelXP : Tavik::Core::EntityLevelXP {
    void Initialize(Tavik::Core::Entity* entity) override {
        EntityLevelXP::Initialize(entity);
        Note(std::string("levelxp initialised, local player ") +
             (BasePlayerCharacter::localPlayer.Get() == entity ? "set" : "unset"));
    }
    void DeserializeJSON(const engine::JsonNode& data) override {
        EntityLevelXP::DeserializeJSON(data);
        Note("levelxp loaded");
    }
    static void Note(std::string entry);
};

std::vector<std::string>* gTrace = nullptr;
void TracingLevelXP::Note(std::string entry) {
    if (gTrace) gTrace->push_back(std::move(entry));
}

struct TracingPlayer : BasePlayerCharacter {
    void OnStatsChanged() override {
        BasePlayerCharacter::OnStatsChanged();
        TracingLevelXP::Note("stats applied, max health " +
                             std::to_string(static_cast<int>(health()->maxHealth)));
    }
};

// ---- Creation and start -----------------------------------------------------------------

TEST_F(BasePlayerCharacterTest, CreationPublishesFirstThenModulesLoadHealthAndStatsAndStartRunsTheQueues) {
    std::vector<std::string> trace;
    gTrace = &trace;
    Prefs().SetString("hole.saveData", R"({"levelxp":{"level":3,"xp":1}})");
    BasePlayerCharacter::DoWhenLocalPlayerExists(
        [&] { trace.push_back("player action queued before creation"); });

    engine::SceneObject* object = MakeRig("hole");
    object->transform()->SetPosition({4, 0, 2});
    auto* player = Make<TracingPlayer>(
        "hole", [](TracingPlayer& p) { p.levelXP = p.sceneObject()->AddComponent<TracingLevelXP>(); },
        object);
    EXPECT_EQ(BasePlayerCharacter::localPlayer.Get(), player);
    EXPECT_EQ(player->spawnPosition, engine::Vector3(4, 0, 2));
    EXPECT_EQ(player->levelXP->level, 3);
    player->DoWhenCharacterAnimationIsSet([&] { trace.push_back("animation action"); });
    // Queued after creation: the player exists, so it runs at once.
    BasePlayerCharacter::DoWhenLocalPlayerExists(
        [&] { trace.push_back("player action queued after creation"); });
    Frames(1);
    gTrace = nullptr;

    EXPECT_EQ(trace, (std::vector<std::string>{
                         "levelxp initialised, local player set",
                         "levelxp loaded",
                         "stats applied, max health 100",
                         "player action queued after creation",
                         "animation action",
                         "player action queued before creation",
                     }));
}

TEST_F(BasePlayerCharacterTest, TheStartRunsTheQueueEvenWithoutAnAnimation) {
    engine::LogCapture log;
    bool ran = false;
    BasePlayerCharacter::DoWhenLocalPlayerExists([&] { ran = true; });
    Make<BasePlayerCharacter>("hole");
    EXPECT_FALSE(ran);
    Frames(1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Character animation cannot be found on hole"), 1);
}

// ---- Saving -----------------------------------------------------------------------------

// The item database of the saving tests: an apple to carry and a sword to wear.
struct SavedItems {
    SavedItems() {
        apple->type = "apple";
        sword->type = "sword";
        auto* database = engine::SceneObject::Create("ItemDatabase")->AddComponent<Tavik::ItemSystem::ItemDatabase>();
        database->list.emplace_back(apple.get());
        database->list.emplace_back(sword.get());
    }
    std::unique_ptr<GameItem> apple = std::make_unique<GameItem>();
    std::unique_ptr<Tavik::ItemSystem::Weapon> sword = std::make_unique<Tavik::ItemSystem::Weapon>();
};

// Gives each saving module something to save.
void FillEveryModule(BasePlayerCharacter& player) {
    player.currencies->Get("money")->Set(1250);
    player.resourceInventory->AddAmount(ResourceReference("wood"), 7);
    player.levelXP->SetXP(15);
    player.itemInventory->AddItem(Tavik::ItemSystem::ItemDatabase::CreateInstance("apple"), 3);
    player.equipment->EquipItem("weapon", std::string_view("sword"));
    static Skill dash;
    dash.type = "dash";
    engine::SceneObject::Create("SkillDatabase")->AddComponent<Tavik::Components::SkillDatabase>()->list = {&dash};
    player.skills->DeserializeJSON(engine::JsonNode::parse(R"({"list":[{"skill":"dash","slot":0}]})"));
    player.cosmetics->DeserializeJSON(engine::JsonNode::parse(R"([{"cosmetic":"hat","isActive":true}])"));
    player.Save();
}

TEST_F(BasePlayerCharacterTest, EverySavingModuleIsSavedInCreationOrderAndLoadedWhole) {
    SavedItems items;
    auto withHat = [](BasePlayerCharacter& p) {
        p.cosmetics = p.sceneObject()->AddComponent<CharacterCosmetics>();
        CharacterCosmetics::Cosmetic slot;
        slot.cosmetic = CosmeticItemReference("hat");
        p.cosmetics->cosmetics.push_back(slot);
    };
    FillEveryModule(*Make<BasePlayerCharacter>("hole", withHat));
    const std::string saved = Prefs().GetString("hole.saveData");
    const engine::JsonNode record = engine::JsonNode::parse(saved);
    std::vector<std::string> members;
    for (const auto& [key, value] : record.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"currencies", "itemInventory", "inventory.resources",
                                                 "equipment", "levelxp", "skills", "cosmetics"}));

    // A second player of the same type reads it all back. The currency entry saves its owner
    // while it loads; that save is held back until the whole record is in, so the record
    // written afterwards is the one read, not a half-loaded one.
    auto* again = Make<BasePlayerCharacter>("hole", withHat, engine::SceneObject::Create("hole2"));
    EXPECT_EQ(again->currencies->Get("money")->amount(), 1250);
    EXPECT_EQ(again->resourceInventory->GetAmount(ResourceReference("wood")), 7);
    EXPECT_EQ(again->levelXP->xp, 15);
    EXPECT_TRUE(again->cosmetics->GetCosmetic("hat")->isActive);
    EXPECT_EQ(again->skills->GetSkill("dash")->type, "dash");
    ASSERT_NE(again->itemInventory->GetItem(3), nullptr);
    EXPECT_EQ(again->itemInventory->GetItem(3)->type, "apple");
    EXPECT_TRUE(again->equipment->hasWeaponEquipped());
    EXPECT_EQ(engine::JsonNode::parse(Prefs().GetString("hole.saveData")), record);
    again->Save();
    EXPECT_EQ(Prefs().GetString("hole.saveData"), saved);
}

TEST_F(BasePlayerCharacterTest, QuitPauseAndFocusLossSaveAndTheirReversesDoNot) {
    struct Case {
        const char* name;
        void (*act)(engine::Engine&);
        bool saves;
    };
    const Case cases[] = {
        {"quit", [](engine::Engine& e) { e.Quit(); }, true},
        {"pause", [](engine::Engine& e) { e.Pause(true); }, true},
        {"focus lost", [](engine::Engine& e) { e.Focus(false); }, true},
        {"resume", [](engine::Engine& e) { e.Pause(false); }, false},
        {"focus gained", [](engine::Engine& e) { e.Focus(true); }, false},
    };
    auto* player = Make<BasePlayerCharacter>("hole");
    Frames(1);
    for (const Case& c : cases) {
        // Change the level without saving, then deliver the event.
        player->levelXP->level = 9;
        Prefs().DeleteKey("hole.saveData");
        c.act(engine);
        EXPECT_EQ(Prefs().HasKey("hole.saveData"), c.saves) << c.name;
        if (!c.saves) continue;
        // Put the engine back for the next case.
        if (std::string(c.name) == "pause") engine.Pause(false);
        if (std::string(c.name) == "focus lost") engine.Focus(true);
    }
}

// A killed process keeps the last completed frame: the child changes the player every frame
// (money and experience move together) and reports each frame after it has ended; the parent
// kills it and starts a new player from the file.
TEST_F(BasePlayerCharacterTest, AKilledRoundRestartsFromTheLastCompletedFrame) {
    const engine::testing::TempFolder dir("hole-player-kill");
    const std::filesystem::path file = dir / "prefs.db";
    struct Report {
        std::int32_t frame;
    };
    const Report reported = KillMidRound<Report>(
        [&](int reports) -> int {
            if (!UseStoreFile(file)) return 2;
            auto* player = Make<BasePlayerCharacter>("hole");
            for (Report report{1};; ++report.frame) {
                player->currencies->Get("money")->Set(report.frame);
                player->levelXP->SetXP(report.frame);
                engine.Step(1.0f / 60.0f);
                if (write(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) return 3;
            }
        },
        40);
    const std::int32_t last = reported.frame;
    ASSERT_GE(last, 40);

    auto opened = engine::PreferenceStore::Open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    engine::PreferenceStore::SetCurrent(std::move(*opened));
    auto* restarted = Make<BasePlayerCharacter>("hole");
    const double money = restarted->currencies->Get("money")->amount();
    // The last reported frame was written; the one after it may have been written too, before
    // its report: never anything older, never a mix of two frames.
    EXPECT_GE(money, last);
    EXPECT_LE(money, last + 1);
    EXPECT_EQ(restarted->levelXP->xp, money);
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
}

// ---- Freezing ---------------------------------------------------------------------------

TEST_F(BasePlayerCharacterTest, TheFrozenMarkerShowsWhileFrozen) {
    engine::SceneObject* marker = engine::SceneObject::Create("Frozen");
    marker->SetActive(false);
    auto* player =
        Make<BasePlayerCharacter>("hole", [&](BasePlayerCharacter& p) { p.frozenMarker = marker; });
    player->SetFrozen(true);
    EXPECT_TRUE(marker->activeSelf());
    player->SetFrozen(false);
    EXPECT_FALSE(marker->activeSelf());
}

TEST_F(BasePlayerCharacterTest, LookAtTurnsOnTheGroundPlaneAndKeepsNoTiltForATargetOverhead) {
    auto* player = Make<BasePlayerCharacter>("hole");
    player->LookAt({-3, 10, 0});
    EXPECT_NEAR(player->transform()->forward().x, -1, 1e-5);
    EXPECT_NEAR(player->transform()->forward().y, 0, 1e-5);
    player->LookAt({0, 10, 0});  // straight above: no direction, no tilt
    EXPECT_NEAR(player->transform()->up().y, 1, 1e-5);
}

// ---- Death and respawn ------------------------------------------------------------------

TEST_F(BasePlayerCharacterTest, DeathPlaysTheClipAndRespawnsAtItsEndWithBaseHealth) {
    engine::SceneObject* object = MakeRig("hole");
    auto* player = Make<BasePlayerCharacter>(
        "hole", [](BasePlayerCharacter&) {}, object);
    player->equipment->stats.AddStat("health", 50);  // the stat maximum is 150
    Frames(1);
    object->transform()->SetPosition({8, 0, 8});
    EXPECT_TRUE(player->health()->TakeDamage(500));
    EXPECT_TRUE(player->IsPlayingAnimation("Death"));
    Frames(7);  // 1.75 s of the 2 s clip
    EXPECT_TRUE(player->health()->isDead());
    Frames(2);
    EXPECT_FALSE(player->health()->isDead());
    EXPECT_EQ(player->health()->health, 100);  // baseHealth, not the stat maximum
    EXPECT_EQ(player->transform()->position(), engine::Vector3(0, 0, 0));
    player->Respawn();  // alive: nothing
    EXPECT_EQ(player->health()->health, 100);
}

TEST_F(BasePlayerCharacterTest, APlayerWithoutADeathClipStillRespawns) {
    struct Case {
        const char* name;
        bool rig;
        bool deathClip;
        bool removeAnimationMidClip;
    };
    const Case cases[] = {
        {"no animation", false, false, false},
        {"a preset without Death", true, false, false},
        {"the animation removed while the clip plays", true, true, true},
    };
    for (const Case& c : cases) {
        engine::SceneObject* object =
            c.rig ? MakeRig("hole", c.deathClip) : engine::SceneObject::Create("hole");
        auto* player = Make<BasePlayerCharacter>(
            "hole", [](BasePlayerCharacter&) {}, object);
        Frames(1);
        player->health()->TakeDamage(1000);
        if (c.removeAnimationMidClip) engine::DestroyImmediate(object->GetComponent<CharacterAnimation>());
        Frames(16);  // 4 s: past the clip and its grace
        EXPECT_FALSE(player->health()->isDead()) << c.name;
        engine::DestroyImmediate(object);
    }
}

TEST_F(BasePlayerCharacterTest, ALateFallbackOfAnEarlierDeathDoesNotCutTheNextOneShort) {
    engine::SceneObject* object = MakeRig("hole");
    auto* player = Make<BasePlayerCharacter>(
        "hole", [](BasePlayerCharacter&) {}, object);
    Frames(1);
    player->health()->TakeDamage(1000);
    Frames(9);  // the clip ended: respawned; the first death's fallback is still due
    ASSERT_FALSE(player->health()->isDead());
    player->health()->TakeDamage(1000);
    Frames(4);  // the first death's fallback fires in here, at 3 s
    EXPECT_TRUE(player->health()->isDead());
    Frames(5);  // the second clip ends
    EXPECT_FALSE(player->health()->isDead());
}

}  // namespace
}  // namespace worldtest
