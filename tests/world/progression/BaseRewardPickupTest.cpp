// Rewards given by pickup: from a point and from a character, for each kind: where they fly,
// when they are given, each completion once; and the cases without a receiver, a manager or
// a world model.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/world/interaction/PickupFixture.h"
#include "world/characters/CharacterCosmetics.h"
#include "world/characters/CosmeticItem.h"
#include "world/progression/BaseReward.h"

namespace worldtest {
namespace {

// Gives rewards by pickup and checks when the receiver has them and how often the completion runs.
// The constructor registers a hat in a cosmetic database and gives the player a slot for it that
// is not yet worn. A test then fills a FlatReward, calls GiveUsingPickup from a point or a
// character, and runs frames or Land until the pickup arrives. The reward is applied on arrival,
// or within the call when no pickup can be made.
class RewardPickupTest : public PickupFixture {
protected:
    RewardPickupTest() {
        auto* database = engine::SceneObject::Create("CosmeticDatabase")
                             ->AddComponent<Tavik::Components::CosmeticItemDatabase>();
        hat = std::make_unique<CosmeticItem>();
        hat->type = "hat";
        hat->name = "Top Hat";
        hat->worldModel = MakeModel("HatModel");
        // The list gets a plain pointer; the fixture owns the item, and a test can change it
        // afterwards through hat.
        database->list.emplace_back(hat.get());
        engine::SceneObject* body = player->sceneObject();
        hatObject = MakeModel("Hat");
        hatObject->transform()->SetParent(body->transform(), false);
        player->cosmetics = body->AddComponent<CharacterCosmetics>();
        CharacterCosmetics::Cosmetic slot;
        slot.cosmetic = CosmeticItemReference("hat");
        slot.objects.emplace_back(hatObject);
        player->cosmetics->cosmetics.push_back(slot);
        // Called after the slot has been added, so that the hat is among the cosmetics being
        // initialized.
        player->cosmetics->Initialize(player);
        Frames(1);
    }
    // Reads the slot's flag and not the model. The lookup result is used unchecked, which holds
    // because the constructor adds the slot.
    bool Wears() const { return player->cosmetics->GetCosmetic("hat")->isActive; }
    // The one pickup made so far (templates aside), or null.
    Pickup* OnlyPickup() const {
        const std::vector<Pickup*> made = Spawned();
        // Two or more pickups also give null, so a test that expects one fails on a surplus as
        // well.
        return made.size() == 1 ? made[0] : nullptr;
    }

    std::unique_ptr<CosmeticItem> hat;
    engine::SceneObject* hatObject = nullptr;
};

TEST_F(RewardPickupTest, ACosmeticFromAPointArrivesAtTheBodyAndIsThenShown) {
    FlatReward reward;
    reward.MakeCosmeticReward(CosmeticItemReference("hat"));
    int completed = 0;
    reward.GiveUsingPickup(engine::Vector3{3, 0, 0}, player, [&] {
        // The hat must already be worn when the completion runs, so a callback can rely on the
        // reward being there.
        ++completed;
        EXPECT_TRUE(Wears());
    });
    engine::Ref<Pickup> pickup = OnlyPickup();
    ASSERT_TRUE(pickup);
    // The pickup carries the item's display name, not its type "hat".
    EXPECT_EQ(pickup->data.value("value", ""), "Top Hat");
    // 1.4 s is still in flight and 1.6 s has arrived; the further 2 s below show that the
    // completion does not run again.
    Frames(14, 0.1f);
    EXPECT_FALSE(Wears());
    EXPECT_EQ(completed, 0);
    Frames(2, 0.1f);
    EXPECT_TRUE(Wears());
    EXPECT_EQ(completed, 1);
    Frames(20, 0.1f);
    EXPECT_EQ(completed, 1);
}

TEST_F(RewardPickupTest, CurrencyAndResourcesGoToTheRightHandAndCompleteWhenTheyLand) {
    struct Case {
        BaseReward::Type type;
        double amount;
    };
    // Resources are given in whole units, so 3.7 wood arrives as 3.
    for (const Case c : {Case{BaseReward::Type::CURRENCY, 40}, Case{BaseReward::Type::RESOURCES, 3.7}}) {
        FlatReward reward;
        if (c.type == BaseReward::Type::CURRENCY) reward.MakeCurrencyReward(CurrencyReference("money"), c.amount);
        else reward.MakeResourceReward(ResourceReference("wood"), static_cast<float>(c.amount));
        // Balances carry over from one row to the next, so gains are measured as differences; the
        // kind not given must stay at 0.
        const double money = Money();
        const double logs = Wood();
        int completed = 0;
        reward.GiveUsingPickup(engine::Vector3{3, 0, 0}, nullptr, [&] { ++completed; });  // the local player
        EXPECT_EQ(completed, 0);
        Land();
        EXPECT_EQ(completed, 1);
        EXPECT_DOUBLE_EQ(Money() - money, c.type == BaseReward::Type::CURRENCY ? 40 : 0);
        EXPECT_DOUBLE_EQ(Wood() - logs, c.type == BaseReward::Type::RESOURCES ? 3 : 0);
        EXPECT_EQ(OnlyPickup(), nullptr);
    }
}

TEST_F(RewardPickupTest, FromACharacterACosmeticIsTransferredAndAmountsLeaveItsHand) {
    GameCharacter* npc = MakeCharacter("npc", [&](GameCharacter& c) {
        c.cosmetics = c.sceneObject()->AddComponent<CharacterCosmetics>();
        CharacterCosmetics::Cosmetic slot;
        slot.cosmetic = CosmeticItemReference("hat");
        // Worn from the start, so that the giver has something to lose.
        slot.isActive = true;
        c.cosmetics->cosmetics.push_back(slot);
    });
    npc->transform()->SetPosition({4, 0, 0});
    Frames(1);
    FlatReward reward;
    reward.MakeCosmeticReward(CosmeticItemReference("hat"));
    int completed = 0;
    reward.GiveUsingPickup(npc, player, [&] { ++completed; });
    // The giver loses the hat within the call, before the flight; the player wears it only on
    // arrival.
    EXPECT_FALSE(npc->cosmetics->GetCosmetic("hat")->isActive);
    Frames(16, 0.1f);
    EXPECT_TRUE(Wears());
    EXPECT_EQ(completed, 1);

    reward.MakeCurrencyReward(CurrencyReference("money"), 5);
    reward.GiveUsingPickup(npc, player, [&] { ++completed; });
    // The hat's pickup is gone by now, so the single one left is the currency.
    Pickup* coins = OnlyPickup();
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->transform()->position(), npc->positionRightHand());
    Land();
    EXPECT_EQ(completed, 2);
}

TEST_F(RewardPickupTest, WithoutAReceiverNothingIsSpawnedAndWithoutAPickupTheRewardComesAtOnce) {
    engine::LogCapture log;
    FlatReward reward;
    reward.type = BaseReward::Type::NONE;
    int completed = 0;
    reward.GiveUsingPickup(engine::Vector3{}, player, [&] { ++completed; });
    EXPECT_EQ(completed, 0);  // a NONE reward runs no completion

    reward.MakeCosmeticReward(CosmeticItemReference("hat"));
    // This is the same item the database points to. Without a world model nothing can fly, so the
    // hat is given inside the call and no frame is needed.
    hat->worldModel = nullptr;
    reward.GiveUsingPickup(engine::Vector3{}, player, [&] { ++completed; });
    EXPECT_TRUE(Wears());
    EXPECT_EQ(completed, 1);

    // Destroyed immediately, since a destruction at the end of the frame would leave the manager
    // in place for the next call.
    engine::DestroyImmediate(manager->sceneObject());
    reward.MakeCurrencyReward(CurrencyReference("money"), 7);
    const double money = Money();
    reward.GiveUsingPickup(engine::Vector3{}, player, [&] { ++completed; });
    EXPECT_DOUBLE_EQ(Money() - money, 7);
    EXPECT_EQ(completed, 2);
    // One warning for the hat without a model and one for the currency without a manager.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "given at once"), 2);

    // Comes last because the cases above need a receiver. A null receiver falls back to the local
    // player, who is now gone too, so the completion count stays at 2 and one warning is logged.
    engine::DestroyImmediate(player->sceneObject());
    reward.GiveUsingPickup(engine::Vector3{}, nullptr, [&] { ++completed; });
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "has no receiver"), 1);
}

}  // namespace
}  // namespace worldtest
