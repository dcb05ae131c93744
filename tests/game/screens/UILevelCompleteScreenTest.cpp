// The level-complete screen on the game's scene after a round, and the reward table: a failed
// round pays its money (the dial's bonus rounded half to even in single precision), a won one a
// gem and advances the level; both return to the menu.

#include <gtest/gtest.h>

#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/data/Resource.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/meta/Reward.h"
#include "game/screens/UILevelCompleteScreen.h"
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

}  // namespace
