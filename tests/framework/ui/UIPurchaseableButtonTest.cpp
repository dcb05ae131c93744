/*
 * Drives a purchase button through its wallet, video and timed-offer paths, with a fake item and a
 * scripted ad policy in place of the real ones. The fixture builds a currency, a player wallet and
 * a button with a normal and a video side. A test sets the wallet, attaches the item, clicks, and
 * then reads the item's level, the wallet and the visible side. Videos finish only when a test
 * calls the callback the script kept, and engine time moves only when a test steps it.
 */
#include "framework/ui/UIPurchaseableButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/loop/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/CurrencyDatabase.h"
#include "framework/data/IPurchasable.h"
#include "framework/runtime/AdPolicyHooks.h"
#include "world/characters/BasePlayerCharacter.h"

namespace {

// An item with a fixed price per level.
class FakeItem : public IPurchasable {
public:
    engine::Event<>& levelChanged() override { return changed; }
    void RaiseOnLevelChanged() override { changed.Invoke(); }
    const CurrencyReference& purchaseCurrency() const override { return currency; }
    bool isPurchased() const override { return level > 0; }
    bool isMaxLevel() const override { return level >= max; }
    int currentLevel() const override { return level; }
    int maxLevel() const override { return max; }
    double purchaseCost() const override { return price; }
    // Looks at the level only and ignores the wallet, so whether the player can afford the item
    // has to be judged outside it.
    bool canBuyPurchasebleItem() const override { return !isMaxLevel(); }
    bool canOfferRVPurchasebleItem() const override { return offerRV; }
    // Takes no money and does not check the maximum; it raises the level first, so listeners of
    // the event already read the new one.
    void BuyPurchaseableItem() override {
        ++level;
        RaiseOnLevelChanged();
    }

    engine::Event<> changed;
    // Must be the same text as the type of the Currency registered in SetUp and the key used by
    // Wallet().
    CurrencyReference currency{"money"};
    int level = 0;
    int max = 10;
    double price = 100;
    bool offerRV = true;
};

// The ad policy as the button sees it: a video is ready or not; a show keeps its callback.
struct ScriptedAds {
    // The hooks are static and their lambdas capture this, so the object has to stay at one
    // address while they are installed. Each lambda reads the fields when called, so a test can
    // flip videoReady after the button is wired.
    ScriptedAds() {
        Tavik::Core::AdPolicyHooks::isRewardedAvailable = [this](Tavik::Ads::AdVariantReference&, const std::string&) {
            return videoReady;
        };
        Tavik::Core::AdPolicyHooks::showRewarded = [this](Tavik::Ads::AdVariantReference&, std::function<void(bool)> callback,
                                                          const std::string&, std::function<void()>) {
            // Kept instead of run, which lets a test change things between the click and the end
            // of the video.
            pendingVideo = std::move(callback);
        };
        Tavik::Core::AdPolicyHooks::fetchRV = [this](engine::SceneObject*, Tavik::Ads::AdVariantReference&,
                                                     std::function<void()> callback) {
            ++fetches;
            // Only the latest waiting callback is kept; an earlier one is overwritten.
            waiting = std::move(callback);
        };
    }
    // Clears the static hooks, which would otherwise keep a dangling this after the test.
    ~ScriptedAds() {
        Tavik::Core::AdPolicyHooks::isRewardedAvailable = nullptr;
        Tavik::Core::AdPolicyHooks::showRewarded = nullptr;
        Tavik::Core::AdPolicyHooks::fetchRV = nullptr;
    }
    bool videoReady = false;
    int fetches = 0;
    std::function<void(bool)> pendingVideo;
    std::function<void()> waiting;
};

class UIPurchaseableButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh in-memory store for each test, so no saved value carries over to the next one.
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        auto* database = engine::SceneObject::Create("CurrencyDatabase")->AddComponent<Tavik::Components::CurrencyDatabase>();
        money = std::make_unique<Currency>();
        money->type = "money";
        money->decimalPlaces = 0;
        // The list gets a raw pointer; the fixture's unique_ptr remains the owner.
        database->list.emplace_back(money.get());
        player = engine::SceneObject::Create("Player")->AddComponent<Tavik::Core::BasePlayerCharacter>();
        engine.Step(0.1f);

        engine::SceneObject* root = engine::SceneObject::Create("Button");
        button = root->AddComponent<UIPurchaseableButton>();
        normalButton = engine::SceneObject::Create("Normal", root->transform())->AddComponent<engine::UIButton>();
        normalCaption = engine::SceneObject::Create("Caption", root->transform())->AddComponent<engine::UIText>();
        rvButton = engine::SceneObject::Create("Video", root->transform())->AddComponent<engine::UIButton>();
        rvCost = engine::SceneObject::Create("VideoCost", root->transform())->AddComponent<engine::UIText>();
        button->normalSetup.button = engine::Ref<engine::UIButton>(normalButton);
        button->normalSetup.buyText = engine::Ref<engine::UIText>(normalCaption);
        button->rvSetup.button = engine::Ref<engine::UIButton>(rvButton);
        button->rvSetup.cost = engine::Ref<engine::UIText>(rvCost);
        button->rvMode = UIPurchaseableButton::RVMode::BUTTON_CONTROLLED;
        // The timed test replaces this behaviour before it attaches its item.
        button->rvBehaviour = UIPurchaseableButton::RVBehaviour::RV_WHEN_UNAFFORDABLE;
    }

    // Dereferences without a check, so it relies on the player and the currency made in SetUp.
    CurrencyQuantity& Wallet() { return *player->currencies->Get("money"); }

    // Declared first, so it is built before the other members and destroyed after them; the ad
    // hooks are cleared while it still exists.
    engine::Engine engine{engine::ClockMode::Manual};
    std::unique_ptr<Currency> money;
    Tavik::Core::BasePlayerCharacter* player = nullptr;
    UIPurchaseableButton* button = nullptr;
    engine::UIButton* normalButton = nullptr;
    engine::UIText* normalCaption = nullptr;
    engine::UIButton* rvButton = nullptr;
    engine::UIText* rvCost = nullptr;
    ScriptedAds ads;
    FakeItem item;
};

// 99 is one short of the price of 100, so with a video ready the video side replaces the normal
// one. The level goes from 0 to 1 and the wallet stays at 99.
TEST_F(UIPurchaseableButtonTest, AWatchedVideoBuysTheLevelWithoutPayment) {
    Wallet().Set(99);
    ads.videoReady = true;
    button->SetPurchasableItem(&item);
    EXPECT_TRUE(button->rvSetup.isVisible);
    EXPECT_FALSE(button->normalSetup.isVisible);
    EXPECT_TRUE(rvButton->interactable);
    EXPECT_EQ(rvCost->text, "$100");
    rvButton->Click();
    ASSERT_TRUE(ads.pendingVideo);
    ads.pendingVideo(true);
    EXPECT_EQ(item.level, 1);
    EXPECT_EQ(Wallet().amount(), 99);
}

TEST_F(UIPurchaseableButtonTest, WithoutAVideoTheButtonWaitsAndRefreshesOnceOneIsReady) {
    Wallet().Set(99);
    button->SetPurchasableItem(&item);
    EXPECT_TRUE(button->normalSetup.isVisible);
    EXPECT_FALSE(normalButton->interactable);
    EXPECT_GE(ads.fetches, 1);
    ads.videoReady = true;
    // No frame is stepped here, so the switch to the video side comes from this callback alone.
    ads.waiting();
    EXPECT_TRUE(button->rvSetup.isVisible);
}

// The purchase belongs to the item attached at the click: swapping in another before the video
// ends still raises the first to level 1 and leaves the second at 0.
TEST_F(UIPurchaseableButtonTest, APendingVideoBuysTheItemItWasStartedFor) {
    Wallet().Set(0);
    ads.videoReady = true;
    button->SetPurchasableItem(&item);
    rvButton->Click();
    FakeItem other;
    button->SetPurchasableItem(&other);
    ads.pendingVideo(true);
    EXPECT_EQ(item.level, 1);
    EXPECT_EQ(other.level, 0);
}

TEST_F(UIPurchaseableButtonTest, ATapPaysAndLevelsUpAndTheCaptionFollowsTheLevel) {
    Wallet().Set(250);
    button->SetPurchasableItem(&item);
    EXPECT_EQ(normalCaption->text, "Buy");
    int completed = 0;
    button->onPurchaseCompleted.Add([&] { ++completed; });
    normalButton->Click();
    EXPECT_EQ(item.level, 1);
    EXPECT_EQ(Wallet().amount(), 150);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(normalCaption->text, "Upgrade");
    // Written straight to the field, which raises no event, hence the explicit Refresh below.
    item.level = item.max;
    button->Refresh();
    EXPECT_EQ(normalCaption->text, "MAX");
    EXPECT_FALSE(normalButton->interactable);
    // A click on the disabled button must not push the level past 10.
    normalButton->Click();
    EXPECT_EQ(item.level, item.max);
}

TEST_F(UIPurchaseableButtonTest, TheTimedOfferWaitsForTheUnaffordableTime) {
    button->rvBehaviour = UIPurchaseableButton::RVBehaviour::RV_WHEN_UNAFFORDABLE_FOR_TIME;
    button->rvRequiredUnaffordableSeconds = 5.0f;
    ads.videoReady = true;
    // Starts affordable, 150 against 100, so the wait begins at the subtraction and not when the
    // item is attached.
    Wallet().Set(150);
    button->SetPurchasableItem(&item);
    Wallet().Subtract(100);  // now 50: unaffordable from here
    // 4.5 s is short of the required 5 s, and the further 1 s makes 5.5 s; the half-second margins
    // keep rounding of the 0.1 s steps from deciding the result.
    engine.RunFor(4.5f, 0.1f);
    EXPECT_FALSE(button->rvSetup.isVisible);
    engine.RunFor(1.0f, 0.1f);
    EXPECT_TRUE(button->rvSetup.isVisible);
}

}  // namespace
