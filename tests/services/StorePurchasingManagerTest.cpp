/*
 * Checks how the store manager hands out purchase results: one purchase at a time is pending, a
 * result for its product goes to its callback, and a success that matches no pending purchase is
 * announced as a restore. Tests play the store themselves by calling the Execute functions, while
 * the fixture counts the restore announcements. The manager is reached through static functions,
 * so the fixture resets it before and after each test.
 */
#include "services/StorePurchasingManager.h"

#include <gtest/gtest.h>

#include "framework/ui/BaseUISettingsScreen.h"
#include "tests/services/ServicesFixture.h"

namespace PurchasingManager {
namespace {

class StorePurchasingManagerTest : public Tavik::Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        StorePurchasingManager::ResetForNewRun();
        engine::SceneObject::Create("Store")->AddComponent<StorePurchasingManager>();
        // One frame lets the new component start before a test calls it.
        Run(0.1);
        restores_ = StorePurchasingManager::RestorePurchasesSucceeded.Add([this] { ++restores; });
    }
    void TearDown() override {
        // The handler captures this fixture while the event is static, so it has to be removed
        // before the fixture goes.
        StorePurchasingManager::RestorePurchasesSucceeded.Remove(restores_);
        StorePurchasingManager::ResetForNewRun();
        Tavik::UI::BaseUISettingsScreen::restorePurchasesHandler = nullptr;
        ServicesFixture::TearDown();
    }
    int restores = 0;
    engine::Subscription restores_;
};

TEST_F(StorePurchasingManagerTest, PricesAreNeverKnown) {
    EXPECT_EQ(StorePurchasingManager::GetProductPriceFromStore(InAppType::noAds), "LOADING...");
    EXPECT_EQ(StorePurchasingManager::GetProductPriceFromStore(static_cast<InAppType>(7)), "IAP Not Implemented...");
    // TearDown clears this static handler, so a set one comes from the manager made for this test.
    EXPECT_TRUE(static_cast<bool>(Tavik::UI::BaseUISettingsScreen::restorePurchasesHandler));
}

TEST_F(StorePurchasingManagerTest, ASecondBuyReplacesTheFirstWhichIsNeverCalled) {
    std::vector<std::string> calls;
    StorePurchasingManager::BuyInapp(InAppType::noAds, false, [&](bool ok) { calls.push_back(ok ? "first ok" : "first no"); });
    StorePurchasingManager::BuyInapp(InAppType::noAds, false, [&](bool ok) { calls.push_back(ok ? "second ok" : "second no"); });
    // Results name the product by text: "no ads" is the one that matches InAppType::noAds.
    StorePurchasingManager::ExecutePurchaseSucceeded("no ads", "receipt");
    EXPECT_EQ(calls, std::vector<std::string>{"second ok"});
    EXPECT_EQ(restores, 0);
}

TEST_F(StorePurchasingManagerTest, AResultCompletesOnlyThePurchaseOfItsProduct) {
    std::vector<bool> results;
    StorePurchasingManager::BuyInapp(InAppType::noAds, false, [&](bool ok) { results.push_back(ok); });
    // Neither result for the other product touches the pending purchase: the success counts as
    // restore 1 and the failure is dropped. The failure for "no ads" then delivers false and ends
    // the purchase, which is why the last success becomes restore 2.
    StorePurchasingManager::ExecutePurchaseSucceeded("gems_pack", "receipt");
    StorePurchasingManager::ExecutePurchaseFailed("gems_pack");
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(restores, 1);
    StorePurchasingManager::ExecutePurchaseFailed("no ads");
    EXPECT_EQ(results, std::vector<bool>{false});
    // Nothing pending: a success is a restore.
    StorePurchasingManager::ExecutePurchaseSucceeded("no ads", "receipt");
    EXPECT_EQ(restores, 2);
}

TEST_F(StorePurchasingManagerTest, TheInitEventsSetTheFlag) {
    StorePurchasingManager::ExecuteInitPurchasesSucceeded();
    EXPECT_TRUE(StorePurchasingManager::instance->isInitialized);
    StorePurchasingManager::ExecuteInitPurchasesFailed();
    EXPECT_FALSE(StorePurchasingManager::instance->isInitialized);
}

}  // namespace
}  // namespace PurchasingManager
