// One farm scene played by script: an apple tree that needs an action (five spots, its harvest
// zone, production and speed upgrades), a farmer who gives "bring 5 apples" through a speech
// series and pays with a pickup from his hand, missions of the same apples on the mission
// screen, a tutorial of collect 3, deposit 3 and walk to the farmer with its messages and
// arrows, a bone hunt whose bones hide once collected, a depot that takes apples and a goblin
// cave. Killed mid-way and started again, the upgrade levels, the quest, the missions, the
// tutorial and the collected bones come back from the store.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/PreferenceStore.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/persistence/Database.h"
#include "tests/support/TempFolder.h"
#include "tests/world/onboarding/OnboardingFixture.h"
#include "tests/world/quests/MissionFixture.h"
#include "tests/world/quests/QuestGiverFixture.h"
#include "tests/world/spawning/SpawnerSceneFixture.h"
#include "world/interaction/ResourcePoints.h"
#include "world/quests/QuestHelpers.h"

namespace worldtest {
namespace {

using Tavik::Components::QuestHelperCollectItems;
using Tavik::Core::OnboardingHelperCollectResources;
using Tavik::Core::OnboardingHelperDepositResources;
using Tavik::Core::OnboardingHelperMoveToTarget;
using Tavik::Core::OnboardingResourceHelper;

class QuestsAtWorkSceneTest
    : public SpawnerSceneFixture<MissionFixture<OnboardingFixture<QuestGiverFixture>>> {
protected:
    struct Farm {
        ResourceSpawner* tree = nullptr;
        EnemySpawner* cave = nullptr;
        MissionManager* missions = nullptr;
        UIMissionScreen* missionScreen = nullptr;
        UIOnboardingMessage* message = nullptr;
        HelpArrow* arrows = nullptr;
        OnboardingDatabase* tutorial = nullptr;
        ResourceDepositPoint* depot = nullptr;
        Tavik::Components::ManualProgressQuest* bones = nullptr;
        std::vector<engine::SceneObject*> boneItems;
    };

    // The whole farm, as a scene load makes it; the player at (50, 0, 0) with 100 money.
    Farm MakeFarm() {
        Farm farm;
        MakeUpgrades();
        farm.tree = MakeTree();
        farm.cave = MakeGoblinCave();
        MakeGiver({});
        farm.missions = MakeManager(
            {Make("apples", 5, Size::NORMAL), Make("coins", 5), Make("coins", 6), Make("coins", 8)});
        farm.missionScreen = MakeScreen();
        // The game reports every apple the player gains to the apple missions.
        player->resourceInventory->onItemAdded.Add(farm.missions, [](const ResourceQuantity& q) {
            MissionManager* m = MissionManager::instance();
            if (m && q.reference().type == "apple") m->ProgressMission("apples", q.amount());
        });

        engine::SceneObject* depotZone =
            Tavik::Core::EnterInteraction::Create({-5, 0, 0}, 1.0f)->sceneObject();
        farm.depot = CharacterFixture::Make<ResourceDepositPoint>("depot", [&](ResourceDepositPoint& p) {
            p.interactionPoint = depotZone->GetComponent<Tavik::Core::EnterInteraction>();
            p.reference = ResourceReference("apple");
            p.amountRequired = 3;
            p.paymentFrequency = 0.1f;
        });

        farm.message = MakeMessageScreen();
        farm.arrows = MakeArrows();
        farm.arrows->transform()->SetParent(player->transform(), false);
        auto resourceStep = [&](engine::Transform* at) {
            return [at](OnboardingStep& s, OnboardingResourceHelper& h) {
                s.automaticNextStep = true;
                h.resource = ResourceReference("apple");
                h.amountRequired = 3;
                h.target = at;
            };
        };
        AddStep<OnboardingHelperCollectResources>("collect", "Collect 3 apples",
                                                  resourceStep(farm.tree->transform()))
            ->nextStep = Tavik::Core::OnboardingStepReference("deposit");
        AddStep<OnboardingHelperDepositResources>("deposit", "Hand over 3 apples",
                                                  resourceStep(depotZone->transform()))
            ->nextStep = Tavik::Core::OnboardingStepReference("meet");
        AddStep<OnboardingHelperMoveToTarget>("meet", "Go back to the farmer",
                                              [&](auto&, auto& h) { h.target = giver->transform(); });
        farm.tutorial = MakeDatabase("collect", true);

        {
            engine::SceneLoadScope building;
            engine::SceneObject* hunt = engine::SceneObject::Create("BoneHunt");
            farm.bones = hunt->AddComponent<Tavik::Components::ManualProgressQuest>();
            farm.bones->id = "bones";
            farm.bones->progressTargetValue = 2;
            auto* helper = hunt->AddComponent<QuestHelperCollectItems>();
            for (float x : {0.0f, 2.0f}) {
                engine::SceneObject* bone = MakeModel("Bone");
                bone->SetActive(true);
                bone->transform()->SetPosition({x, 0, -10});
                helper->items.emplace_back(bone);
                farm.boneItems.push_back(bone);
            }
        }
        player->currencies->AddAmount(CurrencyReference("money"), 100);
        Frames(1);
        return farm;
    }

    void WalkTo(engine::Vector3 to, int frames = 3) {
        player->transform()->SetPosition(to);
        Frames(frames);
    }
    std::string Message(const Farm& farm) const {
        return farm.message->isVisible() ? farm.message->Message() : "";
    }
    std::vector<bool> BonesShown(const Farm& farm) const {
        std::vector<bool> shown;
        for (engine::SceneObject* bone : farm.boneItems) shown.push_back(bone->activeSelf());
        return shown;
    }

    // From the start to the emptied tree: the tutorial's first message and arrow, the
    // missions opened, the bone hunt begun, the farmer's assignment with its freeze, and the
    // five apples at the tree's pace.
    void PlayToTheEmptyTree(Farm& farm) {
        Frames(4);
        EXPECT_EQ(Message(farm), "Collect 3 apples");
        ASSERT_EQ(farm.arrows->shown().size(), 1u);
        EXPECT_EQ(farm.arrows->shown()[0].target.Get(), farm.tree->transform());
        farm.missionScreen->Show();
        farm.bones->SetActive();

        WalkTo({5, 0, 0});
        EXPECT_TRUE(player->isFrozen());
        EXPECT_EQ(GiverLine(), "Hello there.");
        Until(10, 0.25f);
        EXPECT_TRUE(player->isFrozen());
        EXPECT_FALSE(quest->active());
        Until(14, 0.25f);
        EXPECT_FALSE(player->isFrozen());
        EXPECT_TRUE(quest->active());
        EXPECT_EQ(PlayerLine(), "Apples it is.");

        WalkTo({0, 0, 0});
        auto* zone = farm.tree->sceneObject()->GetComponent<Tavik::Components::ResourceSpawnerInteraction>();
        EXPECT_FALSE(zone->interactionPoint->isInteractible);
        Until(15.25f, 0.25f);
        EXPECT_TRUE(zone->interactionPoint->isInteractible);
        Until(15.45f, 0.05f);
        EXPECT_GE(Apples(), 1);
        EXPECT_LT(Apples(), 5);
        Until(16.6f, 0.05f);
        EXPECT_DOUBLE_EQ(Apples(), 5);
        EXPECT_FALSE(zone->interactionPoint->isInteractible) << "closed once empty";
        EXPECT_EQ(farm.tree->numItems(), 0);
    }
};

TEST_F(QuestsAtWorkSceneTest, TheFarmIsPlayedThroughFromTheFirstAppleToTheFarmersThanks) {
    Farm farm = MakeFarm();
    PlayToTheEmptyTree(farm);
    // The five apples made the quest ready (the player's thought), the apple mission too, and
    // the tutorial moved on to the deposit.
    EXPECT_TRUE(quest->readyToComplete());
    EXPECT_EQ(PlayerLine(), "That is five.");
    EXPECT_TRUE(mark->activeSelf());
    auto* collect = OnboardingDatabase::Get("collect");
    auto* deposit = OnboardingDatabase::Get("deposit");
    EXPECT_TRUE(collect->isCompleted);
    EXPECT_TRUE(deposit->isRunning());
    Frames(4);
    EXPECT_EQ(Message(farm), "Hand over 3 apples");
    ASSERT_EQ(farm.arrows->shown().size(), 1u);

    // Buying the speed upgrade saves the tree's record at once.
    const float emptied = farm.tree->lastHarvest;
    speed->AttemptToBuy();
    EXPECT_EQ(Tavik::Core::Database::Read<std::string>("appleTree", "saveData", ""),
              R"({"maxProductionUpgrade":{"level":0},"speedUpgrade":{"level":1}})");

    // The apple mission is completed from the screen: 10 money, and the fourth comes in.
    const double beforeMission = Money();
    ASSERT_EQ(Rows(farm.missionScreen),
              (std::vector<std::string>{"Apples #5 apples", "Coins #5 coins", "Coins #6 coins"}));
    EXPECT_TRUE(Row(farm.missionScreen, 0)->completeButton.Get()->Click());
    EXPECT_DOUBLE_EQ(Money() - beforeMission, 10);
    EXPECT_EQ(Rows(farm.missionScreen),
              (std::vector<std::string>{"Coins #5 coins", "Coins #6 coins", "Coins #8 coins"}));
    farm.missionScreen->Hide();
    EXPECT_FALSE(mark->activeSelf()) << "no mission waits any more";

    // Three apples to the depot finish the deposit step; the walk to the farmer begins.
    WalkTo({-5, 0, 0}, 12);
    EXPECT_DOUBLE_EQ(Apples(), 2);
    EXPECT_TRUE(deposit->isCompleted);
    Frames(4);
    EXPECT_EQ(Message(farm), "Go back to the farmer");
    ASSERT_EQ(farm.arrows->shown().size(), 1u);
    EXPECT_EQ(farm.arrows->shown()[0].target.Get(), giver->transform());

    // A bone is collected and hides.
    WalkTo({0, 0, -10});
    EXPECT_EQ(BonesShown(farm), (std::vector<bool>{false, true}));
    EXPECT_EQ(farm.bones->progress(), 1);

    // Back at the farmer: the walk is done, the quest completes, the reward flies from the
    // farmer's hand and lands, the thanks, then the player is free.
    const double beforeReward = Money();
    WalkTo({5, 0, 0});
    EXPECT_TRUE(OnboardingDatabase::isAllOnboardingCompleted());
    EXPECT_TRUE(farm.arrows->shown().empty());
    EXPECT_FALSE(quest->active());
    EXPECT_TRUE(player->isFrozen());
    Land();
    EXPECT_DOUBLE_EQ(Money() - beforeReward, 10);
    EXPECT_EQ(GiverLine(), "Thank you!");
    EXPECT_TRUE(player->isFrozen());
    Frames(28);
    EXPECT_FALSE(player->isFrozen());
    EXPECT_EQ(PlayerLine(), "Nice.");
    WalkTo({50, 0, 0});
    WalkTo({5, 0, 0});
    Frames(40);
    EXPECT_DOUBLE_EQ(Money() - beforeReward, 10) << "a second visit pays nothing";
    EXPECT_FALSE(player->isFrozen());

    // The tree grows again after the quiet time, 10 / 1.5 s with the speed upgrade.
    EXPECT_GE(engine::Time::time(), emptied + 7.0f);
    EXPECT_GE(farm.tree->numItems(), 1);

    // The goblin made at the start dies and frees its slot; another comes 2 s later.
    ASSERT_EQ(farm.cave->numItems(), 1);
    EnemyCharacter* goblin = farm.cave->GetItemSlot(0);
    goblin->health()->TakeDamage(goblin->health()->maxHealth + 1);
    EXPECT_EQ(farm.cave->numItems(), 0);
    Frames(10);
    EXPECT_EQ(farm.cave->numItems(), 1);
}

struct Report {
    std::int32_t frame = 0;
    std::int32_t speedLevel = 0;
    std::int32_t productionLevel = 0;
};

TEST_F(QuestsAtWorkSceneTest, KilledMidWayTheFarmComesBackAsSaved) {
    const engine::testing::TempFolder dir("hole-farm-kill");
    const std::filesystem::path file = dir / "prefs.db";
    const Report last = KillMidRound<Report>(
        [&](int reports) -> int {
            if (!UseStoreFile(file)) return 2;
            Farm farm = MakeFarm();
            PlayToTheEmptyTree(farm);
            speed->AttemptToBuy();
            production->AttemptToBuy();
            WalkTo({0, 0, -10});
            Report report{0, speed->level(), production->level()};
            for (report.frame = 1;; ++report.frame) {
                Frames(1);
                if (write(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) return 3;
            }
        },
        20);
    ASSERT_GE(last.frame, 20);
    ASSERT_EQ(last.speedLevel, 1);
    ASSERT_EQ(last.productionLevel, 1);

    auto opened = engine::PreferenceStore::Open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    engine::PreferenceStore::SetCurrent(std::move(*opened));
    Farm farm = MakeFarm();
    EXPECT_EQ(speed->level(), 1);
    EXPECT_EQ(production->level(), 1);
    // The farmer's quest is ready and active; the apple mission kept its progress.
    EXPECT_TRUE(quest->active());
    EXPECT_TRUE(quest->readyToComplete());
    EXPECT_EQ(farm.missions->missions[0].quest.Get()->progress(), 5);
    EXPECT_TRUE(farm.missions->missions[0].quest.Get()->active());
    // The tutorial resumes at the deposit, pointing at the depot.
    EXPECT_TRUE(OnboardingDatabase::Get("collect")->isCompleted);
    EXPECT_TRUE(OnboardingDatabase::Get("deposit")->isRunning());
    Frames(4);
    EXPECT_EQ(Message(farm), "Hand over 3 apples");
    EXPECT_EQ(farm.arrows->shown().size(), 1u);
    // The bone found stays gone.
    EXPECT_TRUE(farm.bones->active());
    EXPECT_EQ(BonesShown(farm), (std::vector<bool>{false, true}));
    EXPECT_EQ(farm.bones->progress(), 1);
    // The farmer's zone still takes the ready quest.
    EXPECT_TRUE(giver->interactionPoint->isInteractible);
}

}  // namespace
}  // namespace worldtest
