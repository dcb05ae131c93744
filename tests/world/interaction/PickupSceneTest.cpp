// One scene played by script: the player walks a path past pickups while its backpack and the
// on-screen list follow the flights unit by unit, an NPC hands over a cosmetic and rewards fly
// in from a point.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/data/CurrencyUtil.h"
#include "tests/world/interaction/PickupFixture.h"
#include "world/characters/CharacterCosmetics.h"
#include "world/characters/CosmeticItem.h"
#include "engine/loop/Time.h"
#include "engine/physics/Layers.h"
#include "world/characters/CharacterRagdoll.h"
#include "world/interaction/ResourceDisplay.h"
#include "world/interaction/ResourceInventoryDisplay.h"
#include "world/interaction/ResourcePoints.h"
#include "world/interaction/UIResourceInventoryDisplay.h"
#include "world/progression/BaseReward.h"

namespace worldtest {
namespace {

class PickupSceneTest : public PickupFixture {
protected:
    // Walks the player to `to` and lets the zone see it.
    void WalkTo(engine::Vector3 to) {
        player->transform()->SetPosition(to);
        Frames(3, 0.05f);
    }
    // A point of class T made as a scene load makes it, its walk-in zone of radius 1 at `at`.
    template <class T, class Setup>
    T* Point(const std::string& type, engine::Vector3 at, Setup&& setup) {
        Tavik::Core::EnterInteraction* zone = Tavik::Core::EnterInteraction::Create(at, 1.0f);
        return Make<T>(type, [&](T& point) {
            point.interactionPoint = zone;
            setup(point);
        });
    }
    // Puts the player on a rig whose hips and spine carry ragdoll bodies with colliders and
    // whose own object walks with a capsule: the zones sit on the world layer, the bones on
    // the ragdoll layer, as the game's settings have them.
    void MakeRagdollPlayer() {
        auto* settings = GameSettings::instance();
        settings->layerWorld = engine::Layers::NameToLayer("World");
        settings->layerRagdoll = engine::Layers::NameToLayer("Ragdoll");
        settings->layerPlayer = engine::Layers::NameToLayer("Player");
        engine::DestroyImmediate(player->sceneObject());
        engine::SceneObject* body = MakeRig("Hole");
        body->SetLayer(settings->layerPlayer);
        for (const char* bone : {"Hips", "Spine"}) {
            engine::SceneObject* part = engine::SceneObject::Create(bone, body->transform());
            part->transform()->SetLocalPosition({0, 0.3f, 0});
            part->AddComponent<engine::RigidBody>()->useGravity = false;  // lying on the floor
            part->AddComponent<engine::SphereCollider>()->radius = 0.2f;
        }
        auto* mover = body->AddComponent<engine::RigidBody>();
        mover->isKinematic = true;
        mover->useGravity = false;
        body->AddComponent<engine::CapsuleCollider>()->radius = 0.25f;
        body->transform()->SetPosition({50, 0, 0});
        player = Make<Tavik::Core::BasePlayerCharacter>(
            "hole", [body](auto& p) { p.ragdoll = body->AddComponent<CharacterRagdoll>(); }, body);
        Frames(1);
    }
};

TEST_F(PickupSceneTest, ThePlayerWalksAPathOfPickupsAndTheViewsFollowTheFlights) {
    // The on-screen list, made as a scene load makes it, and the backpack on the player.
    engine::SceneObject* screen = engine::SceneObject::Create("Screen");
    screen->SetActive(false);
    auto* row = engine::SceneObject::Create("Row", screen->transform())->AddComponent<UIResourceInventoryDisplayItem>();
    row->amount = engine::SceneObject::Create("Amount", row->transform())->AddComponent<engine::UIText>();
    auto* list = screen->AddComponent<UIResourceInventoryDisplay>();
    list->listItem = row;
    screen->SetActive(true);
    list->SetInventory(player->resourceInventory.Get());
    auto* backpack =
        engine::SceneObject::Create("Backpack", player->transform())->AddComponent<ResourceInventoryDisplay>();
    player->resourceInventory->SetTotalLimit(3);

    engine::Ref<PickupCurrency> coins = PickupManager::SpawnCurrencyPickup({0, 0, 0}, CurrencyReference("money"), 25);
    engine::Ref<PickupCurrency> late =
        PickupManager::SpawnCurrencyPickup({20, 0, 20}, CurrencyReference("money"), 10, 6, Pickup::ExpiryMode::DESTROY);
    engine::Ref<PickupResource> logs =
        PickupManager::SpawnResourcePickup({5, 0, 0}, ResourceReference("wood"), 5, true);
    Frames(1);

    WalkTo({0, 0, 0});
    EXPECT_DOUBLE_EQ(Money(), 25);
    EXPECT_DOUBLE_EQ(player->currencies->GetDisplayedAmount(CurrencyReference("money")), 0);  // still flying
    Land();
    EXPECT_DOUBLE_EQ(player->currencies->GetDisplayedAmount(CurrencyReference("money")), 25);
    EXPECT_EQ(coins.Get(), nullptr);

    std::vector<std::size_t> stack;
    std::vector<std::string> rows;
    player->resourceInventory->onDisplayedContentsChanged.Add([&] {
        stack.push_back(backpack->inventoryRenderData.size());
        rows.push_back(list->list.empty() ? "" : list->list[0].second->amount->text);
    });
    WalkTo({5, 0, 0});
    EXPECT_DOUBLE_EQ(logs->amount, 2);
    Land();
    EXPECT_EQ(stack, (std::vector<std::size_t>{1, 2, 3, 3}));
    EXPECT_EQ(rows.back(), "x " + CurrencyUtil::Format(3, 2, ""));
    EXPECT_EQ(late.Get(), nullptr);  // expired on the way

    WalkTo({10, 0, 0});
    player->resourceInventory->SetTotalLimit(5);
    WalkTo({5, 0, 0});
    Land();
    EXPECT_DOUBLE_EQ(Wood(), 5);
    EXPECT_EQ(logs.Get(), nullptr);
    EXPECT_EQ(backpack->inventoryRenderData.size(), 5u);
}

TEST_F(PickupSceneTest, AnNpcHandsOverACosmeticAndRewardsFlyInFromAPoint) {
    auto* database =
        engine::SceneObject::Create("CosmeticDatabase")->AddComponent<Tavik::Components::CosmeticItemDatabase>();
    CosmeticItem scarf;
    scarf.type = "scarf";
    CosmeticItem hat;
    hat.type = "hat";
    hat.name = "Top Hat";
    hat.worldModel = MakeModel("HatModel");
    database->list.emplace_back(&scarf);
    database->list.emplace_back(&hat);
    auto dress = [&](GameCharacter& c, int parts, bool wearing) {
        c.cosmetics = c.sceneObject()->AddComponent<CharacterCosmetics>();
        CharacterCosmetics::Cosmetic scarfSlot;
        scarfSlot.cosmetic = CosmeticItemReference("scarf");
        scarfSlot.isActive = wearing;
        for (int i = 0; i < parts; ++i) {
            engine::SceneObject* part = MakeModel("Part");
            part->transform()->SetParent(c.transform(), false);
            scarfSlot.objects.emplace_back(part);
        }
        CharacterCosmetics::Cosmetic hatSlot;
        hatSlot.cosmetic = CosmeticItemReference("hat");
        c.cosmetics->cosmetics.push_back(scarfSlot);
        c.cosmetics->cosmetics.push_back(hatSlot);
    };
    GameCharacter* npc = MakeCharacter("npc", [&](GameCharacter& c) { dress(c, 3, true); });
    GameCharacter* hero = MakeCharacter("hero", [&](GameCharacter& c) { dress(c, 3, false); });
    Frames(1);

    int transferred = 0;
    npc->cosmetics->TransferToCharacter("scarf", hero, [&] { ++transferred; });
    Frames(16, 0.1f);
    EXPECT_TRUE(hero->cosmetics->GetCosmetic("scarf")->isActive);
    EXPECT_FALSE(npc->cosmetics->GetCosmetic("scarf")->isActive);
    EXPECT_NE(Prefs().GetString("hero.saveData").find(R"({"cosmetic":"scarf","isActive":true})"), std::string::npos);
    EXPECT_NE(Prefs().GetString("npc.saveData").find(R"({"cosmetic":"scarf","isActive":false})"), std::string::npos);

    FlatReward cosmetic;
    cosmetic.MakeCosmeticReward(CosmeticItemReference("hat"));
    FlatReward money;
    money.MakeCurrencyReward(CurrencyReference("money"), 50);
    int completions = 0;
    cosmetic.GiveUsingPickup(engine::Vector3{4, 0, 4}, hero, [&] { ++completions; });
    const double before = hero->currencies->Get("money")->amount();
    money.GiveUsingPickup(engine::Vector3{4, 0, 4}, hero, [&] { completions += 10; });
    Frames(14, 0.1f);
    EXPECT_FALSE(hero->cosmetics->GetCosmetic("hat")->isActive);
    Land();
    EXPECT_TRUE(hero->cosmetics->GetCosmetic("hat")->isActive);
    EXPECT_DOUBLE_EQ(hero->currencies->Get("money")->amount() - before, 50);
    EXPECT_EQ(completions, 11);
    EXPECT_EQ(transferred, 1);
}

TEST_F(PickupSceneTest, ThePlayerWalksPastThePointsAndFallsAsARagdollInAZone) {
    MakeRagdollPlayer();
    ASSERT_EQ(player->ragdoll->ragdoll.size(), 2u);
    const ResourceReference wood("wood");
    player->resourceInventory->SetTotalLimit(5);
    std::vector<double> collected;
    auto* stock = Point<ResourceCollectionPoint>("stock", {0, 0, 10}, [&](ResourceCollectionPoint& p) {
        p.reference = wood;
        p.onCollect = [&](GameCharacter*, double amount) { collected.push_back(amount); };
    });
    stock->AddAmount(12);
    std::vector<std::int32_t> batches;
    auto* sale = Point<ResourceSalePointRewardCurrency>("sale", {10, 0, 10}, [&](ResourceSalePointRewardCurrency& p) {
        p.input.push_back({wood, 3});
        p.canDepositPartialAmounts = true;
        p.currency = CurrencyReference("money");
        p.showAmountFloatingText = false;
        p.onPurchase = [&](GameCharacter*, std::int32_t n) { batches.push_back(n); };
    });
    auto* countdown = engine::SceneObject::Create("Countdown")->AddComponent<ResourceDisplay>();
    int progress = 0;
    int complete = 0;
    auto* depot = Point<ResourceDepositPoint>("depot", {20, 0, 10}, [&](ResourceDepositPoint& p) {
        p.display = countdown;
        p.reference = wood;
        p.amountRequired = 100;
        p.paymentFrequency = 0.1f;
        p.onPurchaseProgress = [&] { ++progress; };
        p.onPurchaseComplete = [&] { ++complete; };
    });
    auto* marker = engine::SceneObject::Create("DepotMarker");
    depot->interactionPoint->interactionAvailableDisplay = marker;
    engine::Ref<PickupResource> twigs = PickupManager::SpawnResourcePickup({5, 0, 10}, wood, 2, true);
    Frames(1);

    WalkTo({0, 0, 10});
    Frames(10, 0.1f);
    EXPECT_EQ(Wood(), 5);
    EXPECT_EQ(stock->storedAmount(), 7);
    EXPECT_EQ(collected, std::vector<double>{5}) << "reported once, for what moved";
    EXPECT_TRUE(stock->interactionPoint->GetInteractible());

    player->resourceInventory->SetTotalLimit(200);
    WalkTo({5, 0, 10});
    Land();
    ASSERT_EQ(Wood(), 7);
    EXPECT_EQ(twigs.Get(), nullptr);
    const double moneyBefore = Money();
    WalkTo({10, 0, 10});
    Land();
    EXPECT_EQ(batches, std::vector<std::int32_t>{2});
    EXPECT_EQ(Money() - moneyBefore, 2);
    EXPECT_EQ(sale->GetStoredAmount(wood), 1) << "the seventh waits for the next batch";
    EXPECT_EQ(Wood(), 0);

    player->resourceInventory->AddAmount(wood, 150);
    std::vector<float> paidAt;
    double deposited = 0;
    player->transform()->SetPosition({20, 0, 10});
    for (int i = 0; i < 60; ++i) {
        Frames(1, 0.05f);
        if (depot->amountDeposited() != deposited) {
            EXPECT_EQ(depot->amountDeposited() - deposited, 10);
            deposited = depot->amountDeposited();
            paidAt.push_back(engine::Time::time());
        }
    }
    ASSERT_EQ(paidAt.size(), 10u);
    for (std::size_t i = 1; i < paidAt.size(); ++i) {
        EXPECT_GT(paidAt[i] - paidAt[i - 1], 0.1f - 1e-4f);
        EXPECT_LT(paidAt[i] - paidAt[i - 1], 0.15f + 1e-4f);
    }
    EXPECT_EQ(progress, 9);
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(Wood(), 50);
    EXPECT_FALSE(depot->interactionPoint->GetInteractible());
    EXPECT_FALSE(countdown->visible());
    EXPECT_FALSE(marker->activeInHierarchy());

    int begins = 0;
    int finishes = 0;
    Tavik::Core::EnterInteraction::Create(
        {30, 0, 10}, 1.0f, [&](GameCharacter*) { ++begins; }, [&](GameCharacter*) { ++finishes; });
    WalkTo({30, 0, 10});
    ASSERT_EQ(begins, 1);
    player->ragdoll->SetRagdoll(true);
    Frames(3, 0.05f);
    EXPECT_EQ(finishes, 1) << "the bones lying in the zone are not the player walking";
    EXPECT_EQ(begins, 1);
}

}  // namespace
}  // namespace worldtest
