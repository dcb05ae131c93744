/*
 * Pins down how purchasable items price their levels, cap them, sell them and save them, as
 * assets, components and entity modules. The fixture supplies one currency and a player whose
 * wallet starts at 0; Make points an item at that currency and records the level seen by its
 * change events. Tests choose a price source, set or raise the level, then compare cost, wallet,
 * events and JSON. Setting a level with level(n) raises no event, so it serves to arrange a state
 * without disturbing the record.
 */
#include "framework/data/PurchasableItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/log/Debug.h"
#include "framework/data/BaseComponentTypeDatabase.h"
#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/CurrencyDatabase.h"
#include "framework/data/StatUpgrade.h"
#include "framework/data/Upgrade.h"
#include "framework/persistence/Entity.h"
#include "world/characters/BasePlayerCharacter.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::JsonNode;
using Tavik::Core::BasePurchasebleScriptable;

// A money currency in its database and a local player holding some of it.
class PurchasableTest : public engine::testing::EngineFixture {
protected:
    // A fresh in-memory store per test keeps saved text from reaching the next one. The database
    // only refers to the currency, which the fixture owns.
    void SetUp() override {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        auto* database = engine::SceneObject::Create("CurrencyDatabase")->AddComponent<Tavik::Components::CurrencyDatabase>();
        money = std::make_unique<Currency>();
        money->type = "money";
        money->symbol = "$";
        money->decimalPlaces = 0;
        database->list.emplace_back(money.get());
        player = engine::SceneObject::Create("Player")->AddComponent<Tavik::Core::BasePlayerCharacter>();
    }
    // Needs a living player, so it cannot be used once a test has destroyed the player object.
    CurrencyQuantity& Wallet() { return *player->currencies->Get("money"); }

    // A purchasable of either form, with a recorder of its level events.
    template <class T>
    T* Make(T* item) {
        item->currency = CurrencyReference("money");
        // The level is read inside the handler, so an entry shows the level at the moment the
        // event fired.
        item->onLevelChanged.Add([this, item] { events.push_back(item->level()); });
        return item;
    }
    PurchasableItemScriptable* MakeAsset() {
        assets.push_back(std::make_unique<PurchasableItemScriptable>());
        return Make(assets.back().get());
    }
    PurchasableItemComponent* MakeComponent() {
        return Make(engine::SceneObject::Create("Item")->AddComponent<PurchasableItemComponent>());
    }

    std::unique_ptr<Currency> money;
    Tavik::Core::BasePlayerCharacter* player = nullptr;
    std::vector<std::unique_ptr<PurchasableItemScriptable>> assets;
    LinearGrowthFunction linear;
    std::vector<int> events;  // the level seen by each level event
};

TEST_F(PurchasableTest, DefaultsHaveNoMaximum) {
    PurchasableItemScriptable* item = MakeAsset();
    EXPECT_EQ(item->maxLevel(), -1);
    EXPECT_TRUE(item->LevelUp(1000));
    EXPECT_FALSE(item->isMaxLevel());
    EXPECT_TRUE(item->canBuyPurchasebleItem());
    // SetLevel has a floor of 0 even without a maximum, so -4 becomes 0.
    item->SetLevel(-4);
    EXPECT_EQ(item->level(), 0);
    EXPECT_EQ(item->levelMaxPrice(), "n/a");
    EXPECT_EQ(item->GetCost(), 0.0);  // no price curve: free, not a failure
}

TEST_F(PurchasableTest, PresetPricesFixTheMaximumLevel) {
    PurchasableItemScriptable* item = MakeAsset();
    item->costMode = BasePurchasebleScriptable::CalculationMode::PRESET_VALUES;
    // The list length gives the maximum, and entry i is the price of going from level i to i + 1.
    // At level 3 no entry is left and the price is 0, as it is for a negative level.
    item->presetCosts = {100, 250, 500};
    EXPECT_EQ(item->maxLevel(), 3);
    const double prices[] = {100, 250, 500, 0};
    for (int level = 0; level <= 3; ++level) EXPECT_EQ(item->GetCost(level), prices[level]) << level;
    EXPECT_EQ(item->GetCost(-1), 0.0);

    item->level(1);
    // Five steps from level 1 would give 6; the result is capped at 3 and the jump raises one
    // event, not one per step.
    EXPECT_TRUE(item->LevelUp(5));
    EXPECT_EQ(item->level(), 3);
    EXPECT_TRUE(item->isMaxLevel());
    EXPECT_FALSE(item->canBuyPurchasebleItem());
    EXPECT_FALSE(item->LevelUp());
    EXPECT_EQ(events, (std::vector<int>{3}));  // the refused level-up raised nothing

    // SetLevel is capped as well. The two texts come from the ends of the price list, 100 and 500,
    // not from the current level.
    item->SetLevel(7);
    EXPECT_EQ(item->level(), 3);
    EXPECT_EQ(item->unlockPrice(), "$100");
    EXPECT_EQ(item->levelMaxPrice(), "$500");

    item->currency = CurrencyReference("nothing");
    EXPECT_EQ(item->level1Price(), "xxx");
    EXPECT_EQ(item->levelMaxPrice(), "xxx");
}

TEST_F(PurchasableTest, CalculatedPricesUseTheCurveWithItsOffset) {
    PurchasableItemScriptable* item = MakeAsset();
    // The curve gives 10 + 5 * (level + offset). Level 0 costs 10 + 5 * 2 = 20 and level 3 costs
    // 10 + 5 * 5 = 35. An explicit argument replaces the item's own level, so GetCost(0) is still
    // 20 afterwards.
    item->costFunction = GrowthFunctionReference(&linear, {10, 5});
    item->costLevelOffset = 2;
    EXPECT_EQ(item->GetCost(), 20.0);
    item->level(3);
    EXPECT_EQ(item->purchaseCost(), 35.0);
    EXPECT_EQ(item->GetCost(0), 20.0);
}

TEST_F(PurchasableTest, AMaximumOfZeroMeansNoneForLevelUpButZeroForSetLevel) {
    PurchasableItemScriptable* item = MakeAsset();
    // LevelUp and isMaxLevel treat a maximum of 0 as no limit, so 0 + 9 gives 9. SetLevel clamps
    // to the range 0 to 0 instead, so asking for 3 gives 0.
    item->setMaxLevel = 0;
    item->LevelUp(9);
    EXPECT_EQ(item->level(), 9);
    EXPECT_FALSE(item->isMaxLevel());
    item->SetLevel(3);
    EXPECT_EQ(item->level(), 0);

    // An empty preset list behaves the same way.
    PurchasableItemScriptable* empty = MakeAsset();
    empty->costMode = BasePurchasebleScriptable::CalculationMode::PRESET_VALUES;
    EXPECT_EQ(empty->maxLevel(), 0);
    EXPECT_TRUE(empty->LevelUp());
}

TEST_F(PurchasableTest, AttemptToBuyPaysOnlyWhatThePlayerHas) {
    PurchasableItemScriptable* item = MakeAsset();
    item->costMode = BasePurchasebleScriptable::CalculationMode::PRESET_VALUES;
    item->presetCosts = {100, 100};

    // One short of the price of 100, so the attempt leaves level, wallet and events untouched.
    Wallet().Set(99);
    EXPECT_FALSE(item->canAffordPurchasebleItem());
    item->AttemptToBuy();
    EXPECT_EQ(item->level(), 0);
    EXPECT_EQ(Wallet().amount(), 99);
    EXPECT_TRUE(events.empty());

    // The level subscribers run while the money is still there.
    std::vector<double> moneyAtEvent;
    item->onLevelChanged.Add([&] { moneyAtEvent.push_back(Wallet().amount()); });
    Wallet().Set(100);
    EXPECT_TRUE(item->canAffordPurchasebleItem());
    // The level goes up first and payment follows: the handler still sees 100, and the wallet is
    // at 0 once the call has returned.
    item->AttemptToBuy();
    EXPECT_EQ(item->level(), 1);
    EXPECT_EQ(moneyAtEvent, (std::vector<double>{100}));
    EXPECT_EQ(Wallet().amount(), 0);

    // At the maximum nothing is taken, however rich the player.
    item->level(2);
    Wallet().Set(1000);
    item->AttemptToBuy();
    EXPECT_EQ(item->level(), 2);
    EXPECT_EQ(Wallet().amount(), 1000);
}

TEST_F(PurchasableTest, ACurveThatCannotPriceTheLevelRefusesTheSale) {
    PurchasableItemScriptable* item = MakeAsset();
    item->type = "speed";
    // The curve needs two parameters and gets one. That counts as a failure to price, not as a
    // price of 0; otherwise the item would be given away.
    item->costFunction = GrowthFunctionReference(&linear, {10});  // "linearGrowth" missing
    Wallet().Set(100);
    engine::LogCapture log;
    EXPECT_FALSE(item->canAffordPurchasebleItem());
    item->AttemptToBuy();
    EXPECT_EQ(item->level(), 0);
    EXPECT_EQ(Wallet().amount(), 100);
    EXPECT_TRUE(events.empty());
    // One message is expected over both calls, and it carries the item's type id so the faulty
    // item can be found.
    EXPECT_EQ(log.Count(engine::LogType::Error, "Purchasable \"speed\": the price curve cannot be evaluated"), 1);

    // No curve at all still prices the level at 0, as designed.
    item->costFunction = GrowthFunctionReference();
    item->AttemptToBuy();
    EXPECT_EQ(item->level(), 1);
    EXPECT_EQ(Wallet().amount(), 100);
}

struct ShopDatabase : Tavik::Core::BaseScriptableTypeDatabase<ShopDatabase, PurchasableItemScriptable> {};
struct RackDatabase : Tavik::Core::BaseComponentTypeDatabase<RackDatabase, PurchasableItemComponent> {};

TEST_F(PurchasableTest, ATypeDatabaseNeitherSavesNorRestoresALevel) {
    auto* shop = engine::SceneObject::Create("ShopDatabase")->AddComponent<ShopDatabase>();
    PurchasableItemScriptable* item = MakeAsset();
    item->type = "speed";
    item->level(3);
    shop->list.emplace_back(item);

    // The item is at level 3, yet its member is an empty object, and the level 7 offered on the
    // way back is ignored.
    EXPECT_EQ(shop->SerializeJSON().dump(), R"({"speed":{}})");
    shop->DeserializeJSON(JsonNode::parse(R"({"speed":{"level":7}})"));
    EXPECT_EQ(item->level(), 3);
    // Reached as a purchasable, the item still gives and takes its level record.
    EXPECT_EQ(item->SerializeJSON().dump(), R"({"level":3})");

    // The saved text of both database families keeps an empty object per purchasable.
    auto* rack = engine::SceneObject::Create("RackDatabase")->AddComponent<RackDatabase>();
    PurchasableItemComponent* rim = MakeComponent();
    rim->type = "rim";
    rim->level(4);
    rack->list.emplace_back(rim);
    shop->Save();
    rack->Save();
    engine::PreferenceStore& prefs = engine::PreferenceStore::Current();
    EXPECT_EQ(prefs.GetString("ShopDatabase.data"), R"({"speed":{}})");
    EXPECT_EQ(prefs.GetString("RackDatabase.data"), R"({"rim":{}})");
    // Plants a level in the stored text, since Save writes none, to show that Load leaves the item
    // at 4.
    prefs.SetString("RackDatabase.data", R"({"rim":{"level":9}})");
    rack->Load();
    EXPECT_EQ(rim->level(), 4);
}

// Whoever holds a purchasable as a plain item type (a type database does, and so may any
// other caller of the type base) sees the empty form: no level is written or restored. Held as
// a purchasable, or through the interface its owner saves it by, it gives and takes its level.
TEST_F(PurchasableTest, AsAPlainItemTypeAPurchasableReadsAndWritesNoLevel) {
    using Tavik::Core::BaseComponentType;
    using Tavik::Core::BaseScriptableType;
    using Tavik::Core::IJsonSerializable;
    // Walks one object through levels 3, 5 and 6. The generic parameters keep the static type of
    // each reference, so the same call on the same object can take the item-type route or the
    // purchasable route. The 7 given through the item type must not stick; the 5 and 6 given
    // through the other routes must.
    auto check = [](auto& item, auto& asItemType, IJsonSerializable* savedThrough, const char* what) {
        SCOPED_TRACE(what);
        item.level(3);
        EXPECT_EQ(asItemType.SerializeJSON().dump(), "{}");
        asItemType.DeserializeJSON(JsonNode::parse(R"({"level":7})"));
        EXPECT_EQ(item.level(), 3);

        EXPECT_EQ(item.SerializeJSON().dump(), R"({"level":3})");
        item.DeserializeJSON(JsonNode::parse(R"({"level":5})"));
        EXPECT_EQ(item.level(), 5);
        // Forms without a separate saving interface pass null and end here.
        if (!savedThrough) return;
        EXPECT_EQ(savedThrough->SerializeJSON().dump(), R"({"level":5})");
        savedThrough->DeserializeJSON(JsonNode::parse(R"({"level":6})"));
        EXPECT_EQ(item.level(), 6);
    };
    PurchasableItemScriptable asset;
    check(asset, static_cast<BaseScriptableType&>(asset), nullptr, "asset");
    PurchasableItemComponent* component = MakeComponent();
    check(*component, static_cast<BaseComponentType&>(*component), nullptr, "component");
    Upgrade upgrade;
    check(upgrade, static_cast<BaseScriptableType&>(upgrade), nullptr, "upgrade");
    StatUpgradeScriptable statAsset;
    check(statAsset, static_cast<BaseScriptableType&>(statAsset), static_cast<IStatUpgrade*>(&statAsset),
          "stat upgrade asset");
    auto* statComponent = engine::SceneObject::Create("Stat")->AddComponent<StatUpgradeComponent>();
    check(*statComponent, static_cast<BaseComponentType&>(*statComponent), static_cast<IStatUpgrade*>(statComponent),
          "stat upgrade component");
    auto* module = engine::SceneObject::Create("Module")->AddComponent<PurchasableEntityModule>();
    check(*module, static_cast<BaseComponentType&>(*module), static_cast<Tavik::Core::IEntityModule*>(module),
          "entity module");
}

TEST_F(PurchasableTest, WithoutALocalPlayerNothingIsAffordable) {
    PurchasableItemScriptable* item = MakeAsset();
    // The player has to be gone before the next line runs. The item has no price curve and costs
    // 0, which shows that a missing player blocks even a free item.
    engine::DestroyImmediate(player->sceneObject());
    EXPECT_FALSE(item->canAffordPurchasebleItem());
    item->AttemptToBuy();
    EXPECT_EQ(item->level(), 0);
}

TEST_F(PurchasableTest, LevelRecordLoadsWithoutClampingOrEvents) {
    PurchasableItemComponent* item = MakeComponent();
    item->costMode = Tavik::Core::BasePurchasebleComponent::CalculationMode::PRESET_VALUES;
    item->presetCosts = {1, 2, 3};
    item->level(2);
    EXPECT_EQ(item->SerializeJSON().dump(), R"({"level":2})");

    // Expected level for each input, starting from 2. A missing level, a string or an array leaves
    // 2; 7 is kept although the maximum is 3; 4.9 loses its fraction; 1e40 is limited to the
    // largest 32-bit int.
    const struct Case {
        const char* json;
        int level;
    } cases[] = {
        {"{}", 2}, {R"({"level":7})", 7}, {R"({"level":"5"})", 2}, {R"({"level":4.9})", 4},
        {R"({"level":1e40})", 2147483647}, {"[1]", 2},
    };
    for (const Case& c : cases) {
        // Set back for every case, so an ignored record shows as 2 and not as the previous case's
        // result.
        item->level(2);
        item->DeserializeJSON(JsonNode::parse(c.json));
        EXPECT_EQ(item->level(), c.level) << c.json;
    }
    EXPECT_TRUE(events.empty());
    // A loaded level far above the maximum prices safely, at 0.
    item->DeserializeJSON(JsonNode::parse(R"({"level":2147483647})"));
    // The level lies far past the three prices, and isMaxLevel has to hold above the maximum as
    // well as at it.
    EXPECT_EQ(item->GetCost(), 0.0);
    EXPECT_TRUE(item->isMaxLevel());
}

TEST_F(PurchasableTest, ResetAndRewardedVideoRules) {
    // The two forms differ by default: a component's reset raises the level event, while an
    // asset's reset stays silent unless true is passed.
    PurchasableItemComponent* component = MakeComponent();
    component->level(3);
    component->ResetLevel();
    EXPECT_EQ(events, (std::vector<int>{0}));

    events.clear();
    PurchasableItemScriptable* asset = MakeAsset();
    asset->level(3);
    asset->ResetLevel();
    EXPECT_TRUE(events.empty());
    asset->level(3);
    asset->ResetLevel(true);
    EXPECT_EQ(events, (std::vector<int>{0}));

    EXPECT_FALSE(asset->canOfferRVPurchasebleItem());
    EXPECT_FALSE(asset->isPurchased());
    // Takes the asset from 0 to 1 without charging the empty wallet. Being at level 1 makes it
    // count as purchased and opens the rewarded-video offer that was refused at level 0.
    asset->BuyPurchaseableItem();
    EXPECT_TRUE(asset->canOfferRVPurchasebleItem());
    EXPECT_TRUE(asset->isPurchased());
    EXPECT_EQ(Wallet().amount(), 0);  // bought without payment
}

TEST_F(PurchasableTest, RuntimeItemsAndTheEntityModule) {
    auto runtime = PurchasableItemScriptable::CreateForRuntime(CurrencyReference("money"),
                                                               GrowthFunctionReference(&linear, {5, 1}));
    // An item made at run time has a maximum of 1 without being told, so it can be bought once. At
    // level 0 the curve gives 5 + 1 * 0 = 5.
    EXPECT_EQ(runtime->maxLevel(), 1);
    EXPECT_EQ(runtime->GetCost(), 5.0);
    EXPECT_TRUE(runtime->CheckCurrency());
    EXPECT_FALSE(PurchasableItemScriptable().CheckCurrency());

    auto* entity = engine::SceneObject::Create("Shop")->AddComponent<Tavik::Core::Entity>();
    auto* module = entity->sceneObject()->AddComponent<PurchasableEntityModule>();
    // After this call the module knows its owner, and the entity's JSON nests the module's record
    // under its save key.
    entity->InitializeModule(module);
    EXPECT_EQ(module->owner(), entity);
    EXPECT_EQ(module->saveKey(), "purchasable");
    module->level(4);
    Tavik::Core::IEntityModule& asModule = *module;
    EXPECT_EQ(asModule.SerializeJSON().dump(), R"({"level":4})");
    EXPECT_EQ(entity->SerializeJSON().dump(), R"({"purchasable":{"level":4}})");
}

// The purchase button's view of a purchasable.
TEST_F(PurchasableTest, InterfaceReadsTheSameState) {
    PurchasableItemScriptable* item = MakeAsset();
    item->setMaxLevel = 2;
    // Costs are 10 + 10 * level, so after the first purchase the next level costs 20.
    item->costFunction = GrowthFunctionReference(&linear, {10, 10});
    IPurchasable& view = *item;
    int seen = 0;
    view.levelChanged().Add([&] { ++seen; });
    view.BuyPurchaseableItem();
    EXPECT_EQ(view.currentLevel(), 1);
    EXPECT_EQ(view.purchaseCost(), 20.0);
    EXPECT_EQ(view.purchaseCurrency().type, "money");
    // Raises the event without a purchase, so the handler count goes from 1 to 2 while the level
    // stays put. The next purchase then reaches the maximum of 2.
    view.RaiseOnLevelChanged();
    EXPECT_EQ(seen, 2);
    view.BuyPurchaseableItem();
    EXPECT_TRUE(view.isMaxLevel());
}

}  // namespace
