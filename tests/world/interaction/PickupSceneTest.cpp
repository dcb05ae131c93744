// One scene played by script: the player walks a path past pickups while its backpack and the
// on-screen list follow the flights unit by unit, past collection, sale and deposit points, an
// NPC hands over a cosmetic, rewards fly in from a point, and the player falls as a ragdoll in
// a zone; and the same world killed mid-deposit and started again.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/CurrencyUtil.h"
#include "tests/support/TempFolder.h"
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
            part->AddComponent<engine::RigidBody>()->SetUseGravity(false);  // lying on the floor
            part->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
        }
        auto* mover = body->AddComponent<engine::RigidBody>();
        mover->SetIsKinematic(true);
        mover->SetUseGravity(false);
        body->AddComponent<engine::CapsuleCollider>()->SetRadius(0.25f);
        engine::SceneObject::Create("RightHand", body->transform())->transform()->SetLocalPosition({0.5f, 1.2f, 0});
        body->transform()->SetPosition({50, 0, 0});
        player = Make<Tavik::Core::BasePlayerCharacter>(
            "hole",
            [&](auto& p) {
                p.ragdoll = body->AddComponent<CharacterRagdoll>();
                Dress(p, false);
            },
            body);
        Frames(1);
    }
    // The cosmetics a character can wear: a cap, a scarf of three objects and a hat whose
    // world model flies as a reward.
    void MakeWardrobe() {
        auto* database =
            engine::SceneObject::Create("CosmeticDatabase")->AddComponent<Tavik::Components::CosmeticItemDatabase>();
        for (const char* kind : {"cap", "scarf", "hat"}) {
            auto& item = wardrobe.emplace_back(std::make_unique<CosmeticItem>());
            item->type = kind;
            database->list.emplace_back(item.get());
        }
        wardrobe[2]->name = "Top Hat";
        wardrobe[2]->worldModel = MakeModel("HatModel");
    }
    // Slots for the three, the scarf's objects on the character.
    void Dress(GameCharacter& c, bool wearingScarf) {
        c.cosmetics = c.sceneObject()->AddComponent<CharacterCosmetics>();
        for (const char* kind : {"cap", "scarf", "hat"}) {
            CharacterCosmetics::Cosmetic slot;
            slot.cosmetic = CosmeticItemReference(kind);
            if (std::string(kind) == "scarf") {
                slot.isActive = wearingScarf;
                for (int i = 0; i < 3; ++i) {
                    engine::SceneObject* part = MakeModel("ScarfPart");
                    part->transform()->SetParent(c.transform(), false);
                    slot.objects.emplace_back(part);
                }
            }
            c.cosmetics->cosmetics.push_back(slot);
        }
    }
    bool Wears(GameCharacter* c, const char* kind) { return c->cosmetics->GetCosmetic(kind)->isActive; }

    struct Points {
        ResourceCollectionPoint* stock;
        ResourceSalePointRewardCurrency* sale;
        ResourceDepositPoint* depot;
        ResourceDisplay* countdown;
        engine::SceneObject* marker;
    };
    // A collection point at (0, 0, 10), a sale point paying one money for three wood at
    // (10, 0, 10) and a deposit point of price 100 in instalments 0.1 s apart at (20, 0, 10),
    // with a countdown display and an availability marker.
    Points MakePoints() {
        Points made{};
        made.stock = Point<ResourceCollectionPoint>("stock", {0, 0, 10}, [&](ResourceCollectionPoint& p) {
            p.reference = ResourceReference("wood");
            p.onCollect = [this](GameCharacter*, double amount) { collected.push_back(amount); };
        });
        made.sale = Point<ResourceSalePointRewardCurrency>("sale", {10, 0, 10}, [&](ResourceSalePointRewardCurrency& p) {
            p.input.push_back({ResourceReference("wood"), 3});
            p.canDepositPartialAmounts = true;
            p.currency = CurrencyReference("money");
            p.showAmountFloatingText = false;
            p.onPurchase = [this](GameCharacter*, std::int32_t n) { batches.push_back(n); };
        });
        made.countdown = engine::SceneObject::Create("Countdown")->AddComponent<ResourceDisplay>();
        made.depot = Point<ResourceDepositPoint>("depot", {20, 0, 10}, [&](ResourceDepositPoint& p) {
            p.display = made.countdown;
            p.reference = ResourceReference("wood");
            p.amountRequired = 100;
            p.paymentFrequency = 0.1f;
            p.onPurchaseProgress = [this] { ++progress; };
            p.onPurchaseComplete = [this] { ++complete; };
        });
        made.marker = engine::SceneObject::Create("DepotMarker");
        made.depot->interactionPoint->interactionAvailableDisplay = made.marker;
        return made;
    }
    // Collects five of the twelve in stock, picks up two more and sells the seven: two paid,
    // one stored.
    void CollectAndSell(Points& at) {
        player->resourceInventory->SetTotalLimit(5);
        at.stock->AddAmount(12);
        engine::Ref<PickupResource> twigs =
            PickupManager::SpawnResourcePickup({5, 0, 10}, ResourceReference("wood"), 2, true);
        Frames(1);
        WalkTo({0, 0, 10});
        Frames(10, 0.1f);
        player->resourceInventory->SetTotalLimit(100);
        WalkTo({5, 0, 10});
        Land();
        EXPECT_EQ(twigs.Get(), nullptr);
        WalkTo({10, 0, 10});
        Land();
    }

    std::vector<std::unique_ptr<CosmeticItem>> wardrobe;
    std::vector<double> collected;
    std::vector<std::int32_t> batches;
    int progress = 0;
    int complete = 0;
};

TEST_F(PickupSceneTest, ThePlayerWalksPastPickupsPointsAndAnNpcAndFallsAsARagdollInAZone) {
    MakeWardrobe();
    MakeRagdollPlayer();
    ASSERT_EQ(player->ragdoll->ragdoll.size(), 2u);
    const ResourceReference wood("wood");
    const CurrencyReference cash("money");

    // Points: a stock of 12 gives 5 to a backpack with room for 5 and stays open; 7 brought
    // to the sale pay 2 and keep 1; the deposit takes ten instalments and closes.
    Points at = MakePoints();
    double moneyBefore = Money();
    CollectAndSell(at);
    EXPECT_EQ(at.stock->storedAmount(), 7);
    EXPECT_EQ(collected, std::vector<double>{5}) << "reported once, for what a backpack of five took";
    EXPECT_TRUE(at.stock->interactionPoint->GetInteractible());
    EXPECT_EQ(batches, std::vector<std::int32_t>{2});
    EXPECT_EQ(Money() - moneyBefore, 2);
    EXPECT_EQ(at.sale->GetStoredAmount(wood), 1) << "the seventh waits for the next batch";
    EXPECT_EQ(Wood(), 0);

    player->resourceInventory->AddAmount(wood, 100);
    std::vector<float> paidAt;
    double deposited = 0;
    player->transform()->SetPosition({20, 0, 10});
    for (int i = 0; i < 60; ++i) {
        Frames(1, 0.05f);
        if (at.depot->amountDeposited() != deposited) {
            EXPECT_EQ(at.depot->amountDeposited() - deposited, 10);
            deposited = at.depot->amountDeposited();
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
    EXPECT_EQ(Wood(), 0);
    EXPECT_FALSE(at.depot->interactionPoint->GetInteractible());
    EXPECT_FALSE(at.countdown->visible());
    EXPECT_FALSE(at.marker->activeInHierarchy());

    // Pickups: the on-screen list, made as a scene load makes it, and the backpack follow.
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
    engine::Ref<PickupCurrency> coins = PickupManager::SpawnCurrencyPickup({0, 0, 0}, cash, 25);
    engine::Ref<PickupCurrency> late =
        PickupManager::SpawnCurrencyPickup({20, 0, 20}, cash, 10, 6, Pickup::ExpiryMode::DESTROY);
    engine::Ref<PickupResource> logs = PickupManager::SpawnResourcePickup({5, 0, 0}, wood, 5, true);
    Frames(1);

    moneyBefore = Money();
    const double shownBefore = player->currencies->GetDisplayedAmount(cash);
    WalkTo({0, 0, 0});
    EXPECT_DOUBLE_EQ(Money() - moneyBefore, 25);
    EXPECT_DOUBLE_EQ(player->currencies->GetDisplayedAmount(cash), shownBefore) << "still flying";
    Land();
    EXPECT_DOUBLE_EQ(player->currencies->GetDisplayedAmount(cash) - shownBefore, 25);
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

    // An NPC hands over its scarf of three objects: worn as the third lands, saved on both.
    GameCharacter* npc = MakeCharacter("npc", [&](GameCharacter& c) { Dress(c, true); });
    npc->transform()->SetPosition({8, 0, 3});
    Frames(1);
    int transferred = 0;
    npc->cosmetics->TransferToCharacter("scarf", player, [&] { ++transferred; });
    ASSERT_EQ(Spawned().size(), 3u);
    std::vector<std::pair<std::size_t, bool>> flights;
    for (int i = 0; i < 16; ++i) {
        Frames(1, 0.1f);
        const std::pair<std::size_t, bool> now{Spawned().size(), Wears(player, "scarf")};
        if (flights.empty() || flights.back() != now) flights.push_back(now);
    }
    ASSERT_GE(flights.size(), 2u);
    EXPECT_EQ(flights.back(), (std::pair<std::size_t, bool>{0, true}));
    for (std::size_t i = 0; i + 1 < flights.size(); ++i) EXPECT_FALSE(flights[i].second) << flights[i].first << " in flight";
    EXPECT_FALSE(Wears(npc, "scarf"));
    EXPECT_EQ(transferred, 1);
    EXPECT_NE(Prefs().GetString("hole.saveData").find(R"({"cosmetic":"scarf","isActive":true})"), std::string::npos);
    EXPECT_NE(Prefs().GetString("npc.saveData").find(R"({"cosmetic":"scarf","isActive":false})"), std::string::npos);

    // Rewards from a point: the hat flies to the body and is shown once there, money goes to
    // the right hand; each completion runs once.
    FlatReward hat;
    hat.MakeCosmeticReward(CosmeticItemReference("hat"));
    FlatReward pay;
    pay.MakeCurrencyReward(cash, 50);
    int completions = 0;
    hat.GiveUsingPickup(engine::Vector3{4, 0, 4}, player, [&] { ++completions; });
    ASSERT_EQ(Spawned().size(), 1u);
    EXPECT_EQ(Spawned()[0]->sendTarget(), player->transformBody());
    moneyBefore = Money();
    pay.GiveUsingPickup(engine::Vector3{4, 0, 4}, player, [&] { completions += 10; });
    ASSERT_EQ(Spawned().size(), 2u);
    EXPECT_EQ(Spawned()[1]->sendTarget(), player->transformRightHand());
    EXPECT_NE(player->transformRightHand(), player->transformBody());
    Frames(14, 0.1f);
    EXPECT_FALSE(Wears(player, "hat"));
    Land();
    EXPECT_TRUE(Wears(player, "hat"));
    EXPECT_DOUBLE_EQ(Money() - moneyBefore, 50);
    EXPECT_EQ(completions, 11);
    EXPECT_EQ(transferred, 1);

    // A fall as a ragdoll inside a zone: the bones lying in it are not the player walking.
    int begins = 0;
    int finishes = 0;
    Tavik::Core::EnterInteraction::Create(
        {30, 0, 10}, 1.0f, [&](GameCharacter*) { ++begins; }, [&](GameCharacter*) { ++finishes; });
    WalkTo({30, 0, 10});
    ASSERT_EQ(begins, 1);
    player->ragdoll->SetRagdoll(true);
    Frames(3, 0.05f);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(begins, 1);
}

// The program is killed while the deposit stands at 40 of 100, its last frame written to the
// file: a restart needs 60, and the stock, the stored input, the cosmetic worn and the money
// are as saved.
TEST_F(PickupSceneTest, AKillMidDepositRestartsFromWhatWasSaved) {
    MakeWardrobe();
    const engine::testing::TempFolder dir("hole-walk-kill");
    const std::filesystem::path file = dir / "prefs.db";
    struct Report {
        std::int32_t frame;  // instalments paid
    };
    const Report reported = KillMidRound<Report>(
        [&](int reports) -> int {
            if (!UseStoreFile(file)) return 2;
            MakeRagdollPlayer();
            Points at = MakePoints();
            player->currencies->Get("money")->Set(77);
            player->cosmetics->Show("cap", true);
            CollectAndSell(at);
            player->resourceInventory->AddAmount(ResourceReference("wood"), 100);
            player->transform()->SetPosition({20, 0, 10});
            for (Report report{0};;) {
                Frames(1, 0.05f);
                report.frame = static_cast<std::int32_t>(at.depot->amountDeposited() / 10);
                if (write(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) return 3;
                while (report.frame == 4) pause();  // killed here, at 40 of 100
            }
        },
        4);
    ASSERT_EQ(reported.frame, 4);

    auto opened = engine::PreferenceStore::Open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    engine::PreferenceStore::SetCurrent(std::move(*opened));
    MakeRagdollPlayer();
    Points at = MakePoints();
    EXPECT_EQ(at.depot->requiredMoney(), 60);
    EXPECT_TRUE(at.depot->interactionPoint->GetInteractible());
    EXPECT_EQ(at.stock->storedAmount(), 7);
    EXPECT_EQ(at.sale->GetStoredAmount(ResourceReference("wood")), 1);
    EXPECT_EQ(Wood(), 60);
    EXPECT_EQ(Money(), 79);
    EXPECT_TRUE(player->cosmetics->GetCosmetic("cap")->isActive);
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
}

}  // namespace
}  // namespace worldtest
