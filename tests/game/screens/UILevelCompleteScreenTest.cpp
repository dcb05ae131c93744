// The level-complete screen on the game's scene after a round, and the reward table: a failed
// round pays its money (the dial's bonus rounded half to even in single precision), a won one a
// gem and advances the level; both return to the menu. Every round counts for the skins: the
// box fills toward the next skin's unlock, and a skin the round unlocks is queued once the fill
// has run.

#include <gtest/gtest.h>

#include <memory>

#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/data/Resource.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/meta/Reward.h"
#include "game/screens/UILevelCompleteScreen.h"
#include "game/meta/HoleSkin.h"
#include "world/quests/QuestReward.h"
#include "tests/game/GameSceneFixture.h"

namespace {

class UILevelCompleteScreenTest : public GameSceneFixture {
protected:
    UILevelCompleteScreen& Screen() { return *UILevelCompleteScreen::instance; }
    void EndRound(GameEvents::FinishState f) {
        GameEvents::state = GameEvents::State::PLAYING;
        GameEvents::EnterLevelComplete(f);
        // The end scene: with nothing swallowed the customers come at once, then the screen.
        for (int i = 0; i < 60 * 6 && !Screen().panel->activeSelf(); ++i) Frames(1);
        ASSERT_TRUE(Screen().panel->activeSelf());
    }
};

TEST_F(UILevelCompleteScreenTest, AFailedRoundPaysItsMoneyAndShowsTheDialsBonus) {
    LoadScene(0);
    PlayerCharacter::moneyCollected = 37;
    EndRound(GameEvents::FinishState::FAIL);
    EXPECT_EQ(Screen().income->text, "$37");
    Screen().moneySlider->isAnimating = false;
    Screen().moneySlider->bonusDt = 0.5f;
    Frames(1);
    // 2.75 x 37 = 101.75
    EXPECT_EQ(Screen().bonusIncome->text, "$102");
    ASSERT_TRUE(Screen().collectButton->Click());
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 37.0);
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    EXPECT_EQ(GameManager::numPlays(), 1);
    EXPECT_EQ(LevelDatabase::currentLevelIndex(), 0);
}

TEST_F(UILevelCompleteScreenTest, AWonRoundPaysAGemAndAdvancesTheLevel) {
    LoadScene(0);
    Currency::playerMoney()->Set(50);
    EndRound(GameEvents::FinishState::WIN);
    Screen().winMoneySlider->isAnimating = false;
    Screen().winMoneySlider->bonusDt = 1.0f;
    Frames(150);
    EXPECT_EQ(Screen().winGems->text, "1");
    EXPECT_EQ(Screen().winBonusIncome->text, "4");
    ASSERT_TRUE(Screen().collectButton->Click());
    EXPECT_DOUBLE_EQ(Currency::playerGems()->amount(), 1.0);
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 0.0);
    EXPECT_EQ(LevelDatabase::currentLevelIndex(), 1);
    // The level map shows the unlock of the new level, then the game is back in the menu.
    Frames(60 * 5);
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
}

TEST_F(UILevelCompleteScreenTest, TheRoundThatReachesASkinsPlaysFillsItsBoxAndQueuesItAfterTheFill) {
    LoadScene(0);
    // Lava (2 plays) and galaxy (3) are on sale already; candy needs 5 and has 4.
    for (const auto& skin : HoleSkinDatabase::instance()->list) skin->SetNumPlays(4);
    HoleSkin* candy = HoleSkinDatabase::Get("candy");
    ASSERT_EQ(HoleSkin::nextUnlock(), candy);
    UILevelCompleteScreen::skinQueued = nullptr;
    EndRound(GameEvents::FinishState::WIN);

    UILevelCompleteScreen& screen = Screen();
    EXPECT_TRUE(screen.unlockSkinBox->activeSelf());
    EXPECT_EQ(screen.skinShown(), candy);
    EXPECT_EQ(screen.skinTitle->text, "Unlocked");
    EXPECT_EQ(screen.skinUnlockPercent->text, "80%");
    EXPECT_NEAR(screen.skinIconSilhouette->fillAmount(), 0.2f, 0.01f);
    EXPECT_TRUE(screen.confetti->isPlaying());
    EXPECT_TRUE(screen.coinsPE->isPlaying());
    EXPECT_EQ(candy->numPlays(), 5);
    EXPECT_EQ(HoleSkinDatabase::Get("void")->numPlays(), 5);  // every skin counts the round

    Frames(30);  // half way
    EXPECT_EQ(screen.skinUnlockPercent->text, "90%");
    EXPECT_EQ(UILevelCompleteScreen::skinQueued.Get(), nullptr);
    Frames(31);
    EXPECT_EQ(screen.skinUnlockPercent->text, "100%");
    EXPECT_FLOAT_EQ(screen.skinIconSilhouette->fillAmount(), 0.0f);
    EXPECT_EQ(UILevelCompleteScreen::skinQueued.Get(), candy);
    UILevelCompleteScreen::skinQueued = nullptr;
}

TEST_F(UILevelCompleteScreenTest, ARoundShortOfTheUnlockFillsPartOfTheWayAndQueuesNothing) {
    LoadScene(0);
    UILevelCompleteScreen::skinQueued = nullptr;
    EndRound(GameEvents::FinishState::FAIL);  // lava: 0 of 2 plays before, 1 after
    EXPECT_EQ(Screen().skinShown(), HoleSkinDatabase::Get("lava"));
    EXPECT_EQ(Screen().skinTitle->text, "Unlock");
    EXPECT_NEAR(Screen().skinIconSilhouette->fillAmount(), 1.0f, 0.02f);  // the fill has just begun
    EXPECT_FALSE(Screen().coinsPE->isPlaying());
    Frames(70);
    EXPECT_EQ(Screen().skinUnlockPercent->text, "50%");
    EXPECT_FLOAT_EQ(Screen().skinIconSilhouette->fillAmount(), 0.5f);
    EXPECT_EQ(UILevelCompleteScreen::skinQueued.Get(), nullptr);
}

TEST_F(UILevelCompleteScreenTest, WithEverySkinOwnedOrOnSaleTheBoxHidesAndNoCountChanges) {
    LoadScene(0);
    for (const auto& skin : HoleSkinDatabase::instance()->list) skin->SetNumPlays(10);
    EndRound(GameEvents::FinishState::FAIL);
    EXPECT_FALSE(Screen().unlockSkinBox->activeSelf());
    EXPECT_EQ(Screen().skinShown(), nullptr);
    for (const auto& skin : HoleSkinDatabase::instance()->list) EXPECT_EQ(skin->numPlays(), 10) << skin->type;
}

TEST(UILevelCompleteScreenText, PercentsRoundHalfToEven) {
    EXPECT_EQ(UILevelCompleteScreen::PercentText(0.8f), "80%");
    EXPECT_EQ(UILevelCompleteScreen::PercentText(0.125f), "12%");
    EXPECT_EQ(UILevelCompleteScreen::PercentText(0.375f), "38%");
    EXPECT_EQ(UILevelCompleteScreen::PercentText(1.5f), "100%");
}

TEST(RewardTest, TheRewardTableBySizeAndKind) {
    Reward reward;
    using Size = BaseReward::Size;
    const CurrencyReference money("money"), gems("gems"), energy("energy");
    const ResourceReference wood("wood");
    EXPECT_EQ(reward.GetCurrencyRewardAmount(money, Size::LARGE), 100);
    EXPECT_EQ(reward.GetCurrencyRewardAmount(gems, Size::NORMAL), 5);
    EXPECT_EQ(reward.GetCurrencyRewardAmount(gems, static_cast<Size>(7)), -1);
    EXPECT_EQ(reward.GetCurrencyRewardAmount(energy, Size::SMALL), 0);
    EXPECT_EQ(reward.GetResourceRewardAmount(wood, Size::NORMAL), 10);
    EXPECT_EQ(reward.GetResourceRewardAmount(wood, static_cast<Size>(-1)), -1);
}

TEST(RewardTest, QuestAndMissionRewardsAreTheGamesRewards) {
    const std::shared_ptr<BaseReward> made = Tavik::Components::QuestReward::NewReward();
    EXPECT_NE(dynamic_cast<Reward*>(made.get()), nullptr);
    made->MakeCurrencyReward(CurrencyReference("money"), BaseReward::Size::NORMAL);
    EXPECT_EQ(made->amount, 10);
}

}  // namespace
