// Pickups: spawn data and labels, expiry in each mode on real time, collection of each kind
// (what fits, what stays, the modules a collector needs), the arrival raised once, sending to
// a character, physics, and a scene without a manager or a template.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/loop/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "framework/data/CurrencyUtil.h"
#include "tests/world/interaction/PickupFixture.h"

namespace worldtest {
namespace {

using Mode = Pickup::ExpiryMode;

// These tests spawn pickups through the static calls of PickupManager, bring them to a collector
// and check flags, balances, labels and callbacks. The spawn call writes the data at once, and the
// pickup reads it during its first frame, so most tests run a frame before they collect or look at
// a label. Collection happens by walking the player into the zone, by calling the interaction
// directly or by sending the pickup to a character. Collecting and arriving are separate steps:
// balances change on collection, while arrival callbacks wait for the flight, which Land brings to
// its end. Pickups that may destroy themselves are held in engine::Ref, which reads null
// afterwards.
class PickupTest : public PickupFixture {};

// ---- Spawn data -------------------------------------------------------------------------

TEST_F(PickupTest, TheManagerWritesTheSpawnDataInOrderAndEachKindReadsItsOwn) {
    PickupCurrency* coins = PickupManager::SpawnCurrencyPickup({1, 0, 2}, CurrencyReference("money"), 25, 10);
    ASSERT_NE(coins, nullptr);
    // The dump is compared as text, so the order of the keys and the form of the numbers both
    // count. The currency amount is written as a floating-point value and prints as 25.0, while
    // the resource amount further down prints as 5.
    EXPECT_EQ(coins->data.dump(),
              R"({"expiry":10.0,"expiryMode":0,"currency":"money","amount":25.0,"showAmountOnPlayerPickup":true})");
    EXPECT_EQ(coins->transform()->position(), (engine::Vector3{1, 0, 2}));
    ASSERT_NE(coins->model.Get(), nullptr);  // a copy of the currency's world model
    EXPECT_EQ(coins->model->transform()->parent(), coins->modelParent.Get());

    PickupGeneric* labelled = PickupManager::SpawnGenericPickup({}, nullptr, "Top Hat");
    PickupGeneric* plain = PickupManager::SpawnGenericPickup({}, nullptr);
    PickupResource* logs = PickupManager::SpawnResourcePickup({}, ResourceReference("wood"), 5, true);
    PickupResource* hidden = PickupManager::SpawnResourcePickup({}, ResourceReference("wood"), 5, false);
    EXPECT_EQ(plain->data.dump(), R"({"expiryMode":0})");  // no expiry, no "value"
    EXPECT_EQ(logs->data.dump(), R"({"expiryMode":0,"resource":"wood","amount":5,"showUI":true})");
    // The data is checked before this frame and the labels after it, because a pickup fills its
    // labels from the data only once it has started.
    Frames(1);
    EXPECT_EQ(coins->displayAmount->text, CurrencyReference("money").Format(25));
    EXPECT_EQ(labelled->displayValue->text, "Top Hat");
    // No "value" was written for this pickup, and its label then reads "template" rather than
    // becoming blank.
    EXPECT_EQ(plain->displayValue->text, "template");
    EXPECT_EQ(logs->displayAmount->text, "x " + CurrencyUtil::Format(5, 2, ""));
    // The showUI flag acts on the parent object of the label, so the check looks at the parent and
    // not at the label itself.
    EXPECT_TRUE(logs->displayAmount->sceneObject()->parent()->activeSelf());
    EXPECT_FALSE(hidden->displayAmount->sceneObject()->parent()->activeSelf());
}

TEST_F(PickupTest, WithoutAManagerOrATemplateNothingIsMade) {
    engine::LogCapture log;
    // Only the item template is cleared here, so the manager is still present and this covers the
    // missing template alone.
    manager->templatePickupItem = nullptr;
    EXPECT_EQ(PickupManager::SpawnItemPickup({}, nullptr), nullptr);
    // The manager must be gone before the next call, so it is destroyed immediately and not at the
    // end of a frame. The three calls below then cover the missing manager for the other kinds.
    engine::DestroyImmediate(manager->sceneObject());
    EXPECT_EQ(PickupManager::SpawnCurrencyPickup({}, CurrencyReference("money"), 5), nullptr);
    EXPECT_EQ(PickupManager::SpawnResourcePickup({}, ResourceReference("wood"), 5), nullptr);
    EXPECT_EQ(PickupManager::SpawnGenericPickup({}, nullptr), nullptr);
    // One warning comes from the missing template and three from the missing manager, so each
    // failed call returns null and warns once.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "No pickup was made"), 4);
}

// ---- Expiry -----------------------------------------------------------------------------

TEST_F(PickupTest, ExpiryRunsOnRealTimeInEachMode) {
    // One row of the table: expiry is in seconds, expires tells whether onExpired is raised,
    // destroyed whether the pickup is gone after Land, and money is what the player gains during
    // that case alone.
    struct Case {
        Mode mode;
        float expiry;
        bool expires;
        bool destroyed;
        double money;
    };
    const Case cases[] = {{Mode::DESTROY, 10, true, true, 0},
                          {Mode::GIVE_TO_PLAYER, 10, true, true, 25},
                          {Mode::DO_NOTHING, 10, true, false, 0},
                          {Mode::GIVE_TO_PLAYER, 0, false, false, 0}};  // no "expiry": never
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The wallet carries over from case to case. After the GIVE_TO_PLAYER case it already
        // holds 25, so the gain is measured against this starting balance.
        const double before = Money();
        engine::Ref<PickupCurrency> coins =
            PickupManager::SpawnCurrencyPickup({}, CurrencyReference("money"), 25, c.expiry, c.mode);
        int expired = 0;
        // The callback keeps a reference to a counter that lives for one pass of the loop. A
        // pickup that survives its case must therefore be destroyed before the pass ends.
        coins->onExpired = [&] { ++expired; };
        engine::Time::SetTimeScale(0);  // a paused game: expiry still runs
        // 99 frames of 0.1 s make 9.9 s, just short of the expiry of 10. The two frames below
        // bring the total to 10.1 s, so the expiry has to fall between the two checks.
        Frames(99, 0.1f);
        EXPECT_EQ(expired, 0);
        Frames(2, 0.1f);
        // The time scale is global, so it is restored before the flight is awaited and before the
        // next case starts.
        engine::Time::SetTimeScale(1);
        Land();
        EXPECT_EQ(expired, c.expires ? 1 : 0);
        EXPECT_EQ(coins.Get() == nullptr, c.destroyed);
        EXPECT_DOUBLE_EQ(Money() - before, c.money);
        // The DO_NOTHING pickup and the one without an expiry are still in the scene here. Left
        // alone, they would remain through the later cases with a callback to a dead counter.
        if (coins) engine::DestroyImmediate(coins->sceneObject());
    }
}

TEST_F(PickupTest, ExpiryAfterCollectionOrWithoutAPlayerIsHandled) {
    engine::LogCapture log;
    engine::Ref<PickupCurrency> collected =
        PickupManager::SpawnCurrencyPickup({}, CurrencyReference("money"), 25, 10, Mode::GIVE_TO_PLAYER);
    engine::Ref<PickupResource> orphan =
        PickupManager::SpawnResourcePickup({}, ResourceReference("wood"), 2, false, 10, Mode::GIVE_TO_PLAYER);
    PickupGeneric* gone = PickupManager::SpawnGenericPickup({}, nullptr, "", 10, Mode::GIVE_TO_PLAYER);
    int expired = 0;
    collected->onExpired = [&] { ++expired; };
    gone->onExpired = [&] { ++expired; };
    Frames(1);
    // From here on the raw pointer must not be used. The pickup is removed well before its 10 s
    // are over, and its callback must stay silent.
    engine::DestroyImmediate(gone->sceneObject());  // its delayed expiry finds nothing
    // Collected before the player is destroyed, so this pickup reaches its expiry time already
    // taken and must not report an expiry as well.
    collected->OnPlayerBeginInteract(player);
    engine::DestroyImmediate(player->sceneObject());  // no local player at expiry
    // 120 frames of 0.1 s make 12 s, which passes the expiry of all three pickups.
    Frames(120, 0.1f);
    EXPECT_EQ(expired, 0);
    EXPECT_EQ(orphan.Get(), nullptr);
    // Only the orphan gets as far as looking for a player to give to, hence one warning and not
    // three. It is still destroyed, although nobody received its wood.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "no local player"), 1);
}

// ---- Collection and arrival -------------------------------------------------------------

TEST_F(PickupTest, WalkingIntoTheZoneCollectsAndASwitchedOffPickupIsLeftAlone) {
    engine::Ref<PickupCurrency> coins = PickupManager::SpawnCurrencyPickup({}, CurrencyReference("money"), 25);
    engine::Ref<PickupCurrency> held = PickupManager::SpawnCurrencyPickup({3, 0, 0}, CurrencyReference("money"), 5);
    Frames(1);
    // Switching a pickup off also closes its interaction point, which is why walking into the zone
    // later has no effect.
    held->SetCollectible(false);
    EXPECT_FALSE(held->interactionPoint->isInteractible);
    Frames(3);
    player->transform()->SetPosition({0, 0, 0});
    // Moving the player does not collect by itself. The zone notices the contact during the frames
    // that follow.
    Frames(3);
    EXPECT_TRUE(coins->isCollected);
    player->transform()->SetPosition({3, 0, 0});
    Frames(3);
    EXPECT_FALSE(held->isCollected);
    Land();
    // The total is 25 and not 30, so the 5 of the switched-off pickup never reached the wallet.
    EXPECT_DOUBLE_EQ(Money(), 25);
}

TEST_F(PickupTest, ACurrencyPickupHidesAtOnceAndArrivesOnceWhenItsFlightLands) {
    engine::Ref<PickupCurrency> coins = PickupManager::SpawnCurrencyPickup({}, CurrencyReference("money"), 25);
    int picked = 0;
    int arrived = 0;
    coins->onPickup = [&](GameCharacter* by) { picked += by == player; };
    Frames(1);
    // Sending collects at once and only the arrival waits. The interaction on the next line finds
    // the pickup already collected, so onPickup is raised once and the money is 25, not 50.
    coins->SendToCharacter(player, [&] { ++arrived; });
    coins->OnPlayerBeginInteract(player);  // collected once only
    EXPECT_EQ(picked, 1);
    EXPECT_FALSE(coins->sceneObject()->activeSelf());
    EXPECT_DOUBLE_EQ(Money(), 25);
    // The wallet keeps two figures: the real amount rises on collection, and the displayed amount
    // follows when the flight lands.
    EXPECT_DOUBLE_EQ(player->currencies->GetDisplayedAmount(CurrencyReference("money")), 0);
    EXPECT_EQ(arrived, 0);
    Land();
    EXPECT_EQ(arrived, 1);
    EXPECT_DOUBLE_EQ(player->currencies->GetDisplayedAmount(CurrencyReference("money")), 25);
    EXPECT_EQ(coins.Get(), nullptr);
}

TEST_F(PickupTest, AResourcePickupGivesWhatFitsAndKeepsTheRest) {
    // With room for 3 and a pickup of 5, the first collection moves 3 and leaves 2 in the pickup.
    player->resourceInventory->SetTotalLimit(3);
    engine::Ref<PickupResource> logs = PickupManager::SpawnResourcePickup({}, ResourceReference("wood"), 5, true);
    int picked = 0;
    int arrived = 0;
    logs->onPickup = [&](GameCharacter*) { ++picked; };
    logs->AddArrivalCallback([&] { ++arrived; });
    Frames(1);
    logs->OnPlayerBeginInteract(player);
    EXPECT_DOUBLE_EQ(Wood(), 3);
    EXPECT_DOUBLE_EQ(logs->amount, 2);
    // A partial collection does not raise onPickup. That is kept for the moment when the pickup is
    // emptied, as is the arrival, even though the three units taken do land below.
    EXPECT_EQ(picked, 0);
    Land();
    ASSERT_NE(logs.Get(), nullptr);
    EXPECT_TRUE(logs->sceneObject()->activeSelf());
    EXPECT_FALSE(logs->isCollected);
    EXPECT_EQ(logs->displayAmount->text, "x " + CurrencyUtil::Format(5, 2, ""));  // the label keeps its starting amount
    EXPECT_EQ(arrived, 0);

    logs->OnPlayerBeginInteract(player);  // full: nothing moves, nothing flies
    Land();
    EXPECT_DOUBLE_EQ(logs->amount, 2);
    EXPECT_EQ(arrived, 0);

    // The backpack holds 3 of 10 now, so the remaining 2 fit. The wood becomes 5, and this time
    // the pickup counts as collected, hides and arrives.
    player->resourceInventory->SetTotalLimit(10);
    logs->OnPlayerBeginInteract(player);
    EXPECT_DOUBLE_EQ(Wood(), 5);
    EXPECT_EQ(picked, 1);
    EXPECT_FALSE(logs->sceneObject()->activeSelf());
    Land();
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(logs.Get(), nullptr);
}

TEST_F(PickupTest, ACollectorWithoutTheModuleLeavesThePickup) {
    engine::LogCapture log;
    GameCharacter* bare = Make<GameCharacter>("bare", [](GameCharacter& c) {
        c.useCurrencyInventoryModule = false;
        c.useResourceInventoryModule = false;
        c.useItemInventoryModule = false;
    });
    PickupCurrency* coins = PickupManager::SpawnCurrencyPickup({}, CurrencyReference("money"), 5);
    PickupResource* logs = PickupManager::SpawnResourcePickup({}, ResourceReference("wood"), 5);
    PickupItem* item = PickupManager::SpawnItemPickup({}, Tavik::ItemSystem::ItemDatabase::CreateInstance("apple"));
    Frames(1);
    // The casts give the list a single element type, since a braced list of different pointer
    // types could not be deduced.
    for (Pickup* pickup : {static_cast<Pickup*>(coins), static_cast<Pickup*>(logs), static_cast<Pickup*>(item)}) {
        EXPECT_FALSE(pickup->TryToCollect(bare));
        EXPECT_FALSE(pickup->isCollected);
        EXPECT_TRUE(pickup->sceneObject()->activeSelf());
    }
    // Each refusal warns once, and the three kinds share the start of the message, so one count
    // covers them all.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "the collector has no"), 3);
}

TEST_F(PickupTest, AnItemPickupIsCollectedOnlyWhenTheInventoryTakesTheItem) {
    engine::LogCapture log;
    // No slots at all, so the first attempt to collect must fail whatever the item is.
    player->itemInventory->maxSlots = 0;
    std::unique_ptr<GameItem> given = Tavik::ItemSystem::ItemDatabase::CreateInstance("apple");
    // The address is kept before ownership moves into the pickup. It is used later only to tell
    // the carried item from the display copy.
    const GameItem* carried = given.get();
    PickupItem* pickup = PickupManager::SpawnItemPickup({}, std::move(given));
    Frames(1);
    ASSERT_NE(pickup->item, nullptr);  // the display copy
    EXPECT_NE(pickup->item.get(), carried);
    pickup->OnPlayerBeginInteract(player);
    EXPECT_FALSE(pickup->isCollected);
    // A refusal must leave the pickup open, otherwise the second attempt below could not succeed.
    EXPECT_TRUE(pickup->isCollectible);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "inventory is full"), 1);

    player->itemInventory->maxSlots = 4;
    int arrived = 0;
    pickup->SendToCharacter(player, [&] { ++arrived; });
    EXPECT_TRUE(pickup->isCollected);
    // The slot holds the very instance that was handed to the spawn call, which shows that the
    // display copy is not what the player receives.
    EXPECT_EQ(player->itemInventory->GetItemSlot(carried), 0);
    // 14 frames of 0.1 s make 1.4 s, so the flight is still under way and the callback must not
    // have run.
    Frames(14, 0.1f);
    EXPECT_EQ(arrived, 0);
    Frames(2, 0.1f);  // the 1.5 s flight ends
    EXPECT_EQ(arrived, 1);
    Land();
    EXPECT_EQ(arrived, 1);
}

TEST_F(PickupTest, UnreadableItemSpawnDataLeavesTheDisplayEmpty) {
    engine::LogCapture log;
    struct Case {
        const char* item;
        const char* data;
        const char* warning;
    };
    const Case cases[] = {{"pear", "{}", "unknown item type"}, {"apple", "{not json", "unreadable item data"}};
    for (const Case& c : cases) {
        PickupItem* pickup = PickupManager::SpawnItemPickup({}, nullptr);
        // The data is overwritten after the spawn but before the first frame, which is when the
        // pickup reads it.
        pickup->data["item"] = c.item;
        pickup->data["data"] = c.data;
        Frames(1);
        EXPECT_EQ(pickup->item, nullptr) << c.item;
        // The log spans both cases, but each case looks for its own wording, so a count of 1 holds
        // for each of them.
        EXPECT_EQ(log.Count(engine::LogType::Warning, c.warning), 1) << c.item;
    }
}

TEST_F(PickupTest, ASentGenericPickupArrivesOnceAndLeavesTheWorld) {
    engine::Ref<PickupGeneric> walked = PickupManager::SpawnGenericPickup({}, nullptr, "Top Hat");
    engine::Ref<PickupGeneric> sent = PickupManager::SpawnGenericPickup({5, 0, 0}, nullptr);
    int picked = 0;
    walked->onPickup = [&](GameCharacter*) { ++picked; };
    Frames(1);
    walked->OnPlayerBeginInteract(player);
    EXPECT_EQ(picked, 1);
    int late = 0;
    walked->SendToCharacter(player, [&] { ++late; });  // already collected in place: at once
    EXPECT_EQ(late, 1);

    // Being switched off stops the pickup from being walked into, but sending it to a character
    // still collects it.
    sent->SetCollectible(false);
    int arrived = 0;
    // The target is a child of the player at a local height of 1, so this covers the form of the
    // call that takes a transform of its own.
    engine::Transform* hand = engine::SceneObject::Create("Hand", player->transform())->transform();
    hand->SetLocalPosition({0, 1, 0});
    sent->SendToCharacter(player, hand, [&] { ++arrived; });
    EXPECT_TRUE(sent->isCollected);
    // 1.6 s is just over the length of the flight.
    Frames(16, 0.1f);
    EXPECT_EQ(arrived, 1);
    Frames(1);
    EXPECT_EQ(sent.Get(), nullptr);
    Land();
    ASSERT_NE(walked.Get(), nullptr);  // walked into: stays where it lies
    EXPECT_EQ(walked->transform()->position(), engine::Vector3::zero());
}

TEST_F(PickupTest, ACompletionAddedAfterTheArrivalRunsAtOnce) {
    PickupGeneric* sent = PickupManager::SpawnGenericPickup({}, nullptr);
    Frames(1);
    int arrived = 0;
    sent->AddArrivalCallback([&] {
        ++arrived;
        // The inner callback is added while the arrival is being raised. It must run once: 1 from
        // the outer callback and 10 from the inner one make the 11 checked below.
        sent->AddArrivalCallback([&] { arrived += 10; });  // added by a completion: at once
    });
    sent->SendToCharacter(player);
    Frames(16, 0.1f);
    EXPECT_EQ(arrived, 11);
}

// ---- Physics ----------------------------------------------------------------------------

TEST_F(PickupTest, PhysicsIsAddedOnceAndASphereLiftsThePickupOffTheGround) {
    engine::LogCapture log;
    PickupGeneric* bare = PickupManager::SpawnGenericPickup({}, nullptr);
    // This form builds its collider from the model's mesh, so without a model it returns null and
    // logs the reason.
    EXPECT_EQ(bare->AddPhysics(), nullptr);
    EXPECT_TRUE(log.Contains("Can't add mesh collider physics to the pickup since there is no model set"));

    PickupGeneric* ball = PickupManager::SpawnGenericPickup({2, 0, 0}, nullptr);
    engine::RigidBody* body = ball->AddPhysicsSphere(0.5f, 0, 0);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isKinematic());
    // The pickup was spawned at height 0 and is raised by the radius of 0.5, so the sphere rests
    // on the ground instead of being half sunk in it.
    EXPECT_FLOAT_EQ(ball->transform()->position().y, 0.5f);
    EXPECT_EQ(ball->AddPhysicsSphere(0.5f), nullptr);
    EXPECT_EQ(ball->AddPhysics(), nullptr);

    PickupGeneric* modelled = PickupManager::SpawnGenericPickup(engine::Instantiate(wood->worldModels[0].Get()),
                                                                {}, nullptr);
    ASSERT_NE(modelled->AddPhysics(), nullptr);
    EXPECT_EQ(modelled->AddPhysics(), nullptr);
    // Two calls were made, yet there is one collider: the refused call must return before it adds
    // anything.
    EXPECT_EQ(modelled->model->GetComponents<engine::MeshCollider>().size(), 1u);
    EXPECT_EQ(modelled->model->layer(), GameSettings::instance()->layerDebris);
}

}  // namespace
}  // namespace worldtest
