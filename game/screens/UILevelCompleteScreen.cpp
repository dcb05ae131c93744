#include "game/screens/UILevelCompleteScreen.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/text/Culture.h"
#include "engine/text/NumberText.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/runtime/SimpleAnimation.h"
#include "framework/input/HapticUtil.h"
#include "game/core/GameManager.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/ScreenMapGraph.h"
#include "game/core/SoundManager.h"
#include "services/AdManager.h"
#include "services/AnalyticsManager.h"

ENGINE_REGISTER(UILevelCompleteScreen, UIBaseScreen);

using FinishState = GameEvents::FinishState;

std::string UILevelCompleteScreen::WholeAmount(double value) {
    return engine::ToString(engine::NumberValue::Of(value), "n0", engine::Culture::Invariant());
}

namespace {

// Halves to even, in single precision, as the screen's amounts are computed.
double RoundedProduct(float a, float b) { return static_cast<double>(engine::Mathf::Round(a * b)); }

}  // namespace

void UILevelCompleteScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    if (collectButton) collectButton->onClick.Add(this, [this] { OnClickCollect(); });
    if (collectX2Button) collectX2Button->onClick.Add(this, [this] { OnClickCollectX2(); });
}

void UILevelCompleteScreen::Show(FinishState finishState) {
    UIBaseScreen::Show();
    state = finishState;
    EnableButtons(true);
    if (failSetup) failSetup->SetActive(false);
    if (winSetup) winSetup->SetActive(false);
    if (state == FinishState::WIN) {
        if (winSetup) winSetup->SetActive(true);
        gemsEarned = 1.0f;
        engine::Ref<engine::UIText> label = winGems;
        const float gems = gemsEarned;
        Tavik::Core::SimpleAnimation::AnimateLinear(2.4f, [label, gems](float t) {
            if (label) label->text = WholeAmount(engine::Mathf::Round(engine::Mathf::Clamp01(t) * gems));
        });
        if (winMoneySlider) winMoneySlider->isAnimating = true;
    } else {
        if (failSetup) failSetup->SetActive(true);
        moneyEarned = PlayerCharacter::moneyCollected;
        if (income) income->text = "$" + WholeAmount(moneyEarned);
        if (moneySlider) moneySlider->isAnimating = true;
    }
    ProcessSkinUnlock();
    HapticUtil::Haptic(engine::HapticKind::HeavyImpact);
    SoundManager::PlaySound("complete");
}

// The skin shop's unlock order is not part of the game yet: with no next skin to unlock, the
// box is hidden and no play counts change.
void UILevelCompleteScreen::ProcessSkinUnlock() {
    if (unlockSkinBox) unlockSkinBox->SetActive(HoleSkin::nextUnlock() != nullptr);
    if (HoleSkin* unlocked = HoleSkin::CountFinishedRound()) skinQueued = unlocked;
}

void UILevelCompleteScreen::OnFrame() {
    if (bonusIncome && moneySlider)
        bonusIncome->text = "$" + WholeAmount(RoundedProduct(moneySlider->bonusMultiplier(), static_cast<float>(moneyEarned)));
    if (winBonusIncome && winMoneySlider)
        winBonusIncome->text = WholeAmount(RoundedProduct(gemsEarned, winMoneySlider->bonusMultiplier()));
}

void UILevelCompleteScreen::OnClickCollect() {
    EnableButtons(false);
    if (state == FinishState::WIN) {
        if (CurrencyQuantity* gems = Currency::playerGems()) gems->Add(gemsEarned);
    } else {
        if (CurrencyQuantity* money = Currency::playerMoney()) money->Add(moneyEarned);
    }
    Finish();
}

void UILevelCompleteScreen::OnClickCollectX2() {
    EnableButtons(false);
    if (moneySlider) moneySlider->isAnimating = false;
    if (winMoneySlider) winMoneySlider->isAnimating = false;
    engine::Ref<UILevelCompleteScreen> self(this);
    Tavik::Ads::AdManager::ShowRewarded(collectX2AdType, [self](bool watched) {
        if (!self) return;
        if (!watched) {
            self->EnableButtons(true);
            return;
        }
        if (self->state == FinishState::FAIL) {
            const float multiplier = self->moneySlider ? self->moneySlider->bonusMultiplier() : 1.0f;
            if (CurrencyQuantity* money = Currency::playerMoney()) money->Add(self->moneyEarned * multiplier);
        } else {
            const float multiplier = self->winMoneySlider ? self->winMoneySlider->bonusMultiplier() : 1.0f;
            if (CurrencyQuantity* gems = Currency::playerGems()) gems->Add(self->gemsEarned * multiplier);
        }
        self->Finish();
    });
}

void UILevelCompleteScreen::HideScreen() {
    if (anim) {
        UIBaseScreen::Hide();
    } else {
        UIBaseScreen::HideInstant();
    }
}

void UILevelCompleteScreen::Finish() {
    GameManager::SetNumPlays(GameManager::numPlays() + 1);
    if (state == FinishState::WIN) {
        TavikAnalytics::SlabwellAnalyticsManager::OnLevelComplete();
        LevelDatabase::AdvanceCurrentLevel();
        // The level map shows the unlock of the next level and returns to the menu itself.
        LevelDatabase* levels = LevelDatabase::instance();
        ScreenMapGraph* map = ScreenMapGraph::instance.Get();
        if (map && levels && LevelDatabase::currentLevelIndex() < static_cast<int>(levels->list.size()) - 1) {
            HideScreen();
            map->PlayLevelUnlockedAnimation();
            return;
        }
    } else if (LevelDatabase::currentLevelIndex() > 1) {
        Tavik::Ads::AdManager::ShowInterstitial(i_Complete, false);
    }
    GameEvents::EnterReset(true);
    HideScreen();
}

void UILevelCompleteScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("failSetup", failSetup);
    v("i_Complete", i_Complete);
    v("collectX2AdType", collectX2AdType);
    v("income", income);
    v("bonusIncome", bonusIncome);
    v("moneySlider", moneySlider);
    v("winSetup", winSetup);
    v("winGems", winGems);
    v("winBonusIncome", winBonusIncome);
    v("winMoneySlider", winMoneySlider);
    v("unlockSkinBox", unlockSkinBox);
    v("moneyEarned", moneyEarned);
    v("gemsEarned", gemsEarned);
    v("state", state);
    v("collectButton", collectButton);
    v("collectX2Button", collectX2Button);
}
