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
#include "world/interaction/ResourceInventoryDisplay.h"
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

}  // namespace
}  // namespace worldtest
