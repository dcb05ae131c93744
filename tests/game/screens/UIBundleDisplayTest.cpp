// UIBundleDisplay: a purchase through the purchases facade's store entry points, on its own and
// in the game's scene, where the bundle's rewards reach the local player.

#include "game/screens/UIBundleDisplay.h"

#include <gtest/gtest.h>

#include "engine/ui/UIText.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "services/AdManager.h"
#include "services/StorePurchasingManager.h"
#include "tests/game/GameSceneFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

using PurchasingManager::StorePurchasingManager;

// Buys through one bundle tile on a bare engine that holds a purchases manager but no game scene.
// A purchase has two halves: OnClickBuy leaves a handler in the manager's static OnPurchase, then
// the test plays the store's part by calling ExecutePurchaseSucceeded or ExecutePurchaseFailed.
// Since that state is static, it is reset before and after each test. The second fixture takes the
// same steps in the game's scene, where the rewards have a player to go to.
class UIBundleDisplayTest : public engine::testing::LoggedEngineFixture {
protected:
    // The frame at the end lets the manager start before a tile looks for it.
    void SetUp() override {
        StorePurchasingManager::ResetForNewRun();
        engine::SceneObject::Create("Store")->AddComponent<StorePurchasingManager>();
        engine.RunFrames(1, 0.02f);
    }
    // Objects go first, so that the reset is the last thing to touch the static state.
    void TearDown() override {
        DestroyAllObjects();
        StorePurchasingManager::ResetForNewRun();
    }
    // The object stays inactive until the fields are filled in, so the tile starts with its type
    // and label already set. The text "authored" shows later whether the tile has written to its
    // label.
    UIBundleDisplay* Tile(bool consumable) {
        auto* object = engine::SceneObject::Create("Bundle");
        object->SetActive(false);
        auto* text = engine::SceneObject::Create("Cost")->AddComponent<engine::UIText>();
        text->text = "authored";
        auto* tile = object->AddComponent<UIBundleDisplay>();
        tile->type = "bundle.noads";
        tile->costText = text;
        tile->isConsumable = consumable;
        tile->disablesAds = true;
        object->SetActive(true);
        return tile;
    }
};

TEST_F(UIBundleDisplayTest, ABoughtBundleTurnsAdsOffAndStaysBoughtAcrossARestart) {
    UIBundleDisplay* tile = Tile(false);
    EXPECT_EQ(tile->costText->text, "BUY LOADING...");
    tile->OnClickBuy();
    StorePurchasingManager::ExecutePurchaseFailed("no ads");
    EXPECT_FALSE(tile->bought);
    EXPECT_FALSE(Tavik::Ads::AdManager::adsDisabled());
    EXPECT_EQ(tile->costText->text, "BUY LOADING...");

    // A failed purchase must leave the tile ready for another try, so the same tile is clicked
    // again.
    tile->OnClickBuy();
    StorePurchasingManager::ExecutePurchaseSucceeded("no ads", "receipt");
    EXPECT_TRUE(tile->bought);
    EXPECT_TRUE(Tavik::Ads::AdManager::adsDisabled());
    EXPECT_EQ(tile->costText->text, "BOUGHT!");
    // Bought and not consumable: a further tap asks the store for nothing.
    tile->OnClickBuy();
    // An empty handler shows two things: the finished purchase released its own, and the tap on a
    // bought tile did not set a new one.
    EXPECT_FALSE(static_cast<bool>(StorePurchasingManager::OnPurchase));

    // A new tile of the same type stands in for the restart. It shares no fields with the
    // destroyed one, so its "BOUGHT!" must come from state kept outside the tile.
    engine::DestroyImmediate(tile->sceneObject());
    EXPECT_EQ(Tile(false)->costText->text, "BOUGHT!");
}

TEST_F(UIBundleDisplayTest, AConsumableBundleCanBeBoughtAgain) {
    UIBundleDisplay* tile = Tile(true);
    tile->OnClickBuy();
    StorePurchasingManager::ExecutePurchaseSucceeded("no ads", "receipt");
    EXPECT_EQ(tile->costText->text, "BUY LOADING...");
    tile->OnClickBuy();
    EXPECT_TRUE(static_cast<bool>(StorePurchasingManager::OnPurchase));
}

TEST_F(UIBundleDisplayTest, WithoutThePurchasesManagerTheAuthoredTextStaysAndAnErrorIsLogged) {
    // This undoes the fixture's setup, so the tile starts with no manager to ask.
    DestroyAllObjects();
    StorePurchasingManager::ResetForNewRun();
    EXPECT_EQ(Tile(false)->costText->text, "authored");
    EXPECT_TRUE(log.Contains("place the purchases manager"));
}

class UIBundleDisplayRewardsTest : public GameSceneFixture {
protected:
    void SetUp() override {
        StorePurchasingManager::ResetForNewRun();
        LoadScene(0);
        engine::SceneObject::Create("Store")->AddComponent<StorePurchasingManager>();
        Frames(1);
    }
    void TearDown() override {
        DestroyAllObjects();
        StorePurchasingManager::ResetForNewRun();
    }
};

TEST_F(UIBundleDisplayRewardsTest, EachSuccessfulPurchaseGivesTheRewardsAtOnceAndAFailedOneGivesNothing) {
    auto* object = engine::SceneObject::Create("Bundle");
    object->SetActive(false);
    auto* tile = object->AddComponent<UIBundleDisplay>();
    tile->type = "bundle.coins";
    tile->isConsumable = true;
    tile->rewards.resize(2);
    // One reward names its amount and the other a size that is turned into an amount, so both
    // forms are paid out.
    tile->rewards[0].MakeCurrencyReward(CurrencyReference("money"), 250.0);
    tile->rewards[1].MakeCurrencyReward(CurrencyReference("gems"), BaseReward::Size::NORMAL);
    object->SetActive(true);
    CurrencyQuantity* money = Currency::playerMoney();
    CurrencyQuantity* gems = Currency::playerGems();
    ASSERT_TRUE(money && gems);
    money->Set(10);
    gems->Set(1);

    tile->OnClickBuy();
    StorePurchasingManager::ExecutePurchaseFailed("no ads");
    EXPECT_DOUBLE_EQ(money->amount(), 10.0);
    EXPECT_DOUBLE_EQ(gems->amount(), 1.0);

    tile->OnClickBuy();
    StorePurchasingManager::ExecutePurchaseSucceeded("no ads", "receipt");
    EXPECT_DOUBLE_EQ(money->amount(), 260.0);
    EXPECT_DOUBLE_EQ(gems->amount(), 6.0);  // a NORMAL gems reward is 5
    // The second purchase carries the same receipt text and still pays in full: money goes 10,
    // 260, 510 and gems 1, 6, 11.
    tile->OnClickBuy();
    StorePurchasingManager::ExecutePurchaseSucceeded("no ads", "receipt");
    EXPECT_DOUBLE_EQ(money->amount(), 510.0);
    EXPECT_DOUBLE_EQ(gems->amount(), 11.0);
}

}  // namespace
