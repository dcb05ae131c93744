/*
 * Shows a finished round's result, pays its reward and moves the game on. Show fixes the outcome
 * and the amount, starts the dials and counts the round towards the next skin; OnFrame keeps the
 * multiplied amounts current while the dials move. Both collect buttons pay into the currency that
 * matches the stored state and then call Finish, the one way out, which either hands over to the
 * level map or resets the game. Payment has to come before Finish, since that closes the screen.
 */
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
#include "game/meta/HoleSkin.h"
#include "services/AdManager.h"
#include "services/AnalyticsManager.h"

ENGINE_REGISTER(UILevelCompleteScreen, UIBaseScreen);

using FinishState = GameEvents::FinishState;

std::string UILevelCompleteScreen::WholeAmount(double value) {
    return engine::ToString(engine::NumberValue::Of(value), "n0", engine::Culture::Invariant());
}

std::string UILevelCompleteScreen::PercentText(float progress) {
    // Rounding can show 100% slightly early: 0.996 reads as 100%. Whether a skin is unlocked is
    // therefore decided from the share itself, in ProcessSkinUnlock, not from this text.
    return std::to_string(static_cast<int>(engine::Mathf::Round(engine::Mathf::Clamp01(progress) * 100.0f))) + "%";
}

namespace {

// Halves to even, in single precision, as the screen's amounts are computed.
double RoundedProduct(float a, float b) { return static_cast<double>(engine::Mathf::Round(a * b)); }

// The share of a skin's required plays that `plays` reaches, 0..1. A skin that needs no plays
// is complete (a damaged saved count may lie below a requirement of 0).
float UnlockProgress(double plays, int required) {
    if (required <= 0) return 1.0f;
    // 4 plays of a required 5 give 0.8; plays beyond the requirement stay at 1.
    return engine::Mathf::Clamp01(static_cast<float>(plays / required));
}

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
    if (confetti) {
        confetti->sceneObject()->SetActive(true);
        confetti->Play();
    }
    EnableButtons(true);
    // Both setups go off first because the screen is reused: the previous round may have left the
    // other one active.
    if (failSetup) failSetup->SetActive(false);
    if (winSetup) winSetup->SetActive(false);
    if (state == FinishState::WIN) {
        if (winSetup) winSetup->SetActive(true);
        if (coinsPE) coinsPE->Play();
        gemsEarned = 1.0f;
        // The animation holds its own label reference and a copy of the amount instead of this
        // screen, so it does not depend on the screen still existing.
        engine::Ref<engine::UIText> label = winGems;
        const float gems = gemsEarned;
        Tavik::Core::SimpleAnimation::AnimateLinear(2.4f, [label, gems](float t) {
            // With one gem the text stays at 0 up to the halfway point, since 0.5 rounds to the
            // even 0, and then turns to 1.
            if (label) label->text = WholeAmount(engine::Mathf::Round(engine::Mathf::Clamp01(t) * gems));
        });
        if (winMoneySlider) winMoneySlider->isAnimating = true;
    } else {
        if (failSetup) failSetup->SetActive(true);
        // Copied once here, so the label, the dial's product and the payment all work from the
        // same amount even if the player's counter changes later.
        moneyEarned = PlayerCharacter::moneyCollected;
        if (income) income->text = "$" + WholeAmount(moneyEarned);
        if (moneySlider) moneySlider->isAnimating = true;
    }
    // Runs after a win and a fail alike: both count as a play towards the skin.
    ProcessSkinUnlock();
    HapticUtil::Haptic(engine::HapticKind::HeavyImpact);
    SoundManager::PlaySound("complete");
}

void UILevelCompleteScreen::ProcessSkinUnlock() {
    HoleSkin* next = HoleSkin::nextUnlock();
    skinShown_ = next;
    if (unlockSkinBox) unlockSkinBox->SetActive(next != nullptr);
    if (!next) return;
    // Counted wide: a damaged saved count at the int limit still gains its play.
    const double plays = next->numPlays();
    const float previous = UnlockProgress(plays, next->numPlaysRequired);
    // The share after this round is worked out as plays + 1 because the count itself has not been
    // raised yet. For a requirement of 5, 3 earlier plays run the display from 0.6 to 0.8; 4
    // earlier plays reach 1 and make this round the unlocking one.
    const float current = UnlockProgress(plays + 1.0, next->numPlaysRequired);
    const bool newUnlock = current >= 1.0f;
    // Has to follow the reads above: counting first would make numPlays include this round, so the
    // +1 would count it twice, and it could change which skin is next.
    HoleSkin::CountFinishedRound();

    // Draws the starting share right away, so the box does not show an earlier skin's fill until
    // the animation's first step.
    ShowSkinProgress(previous);
    if (skinTitle) skinTitle->text = newUnlock ? "Unlocked" : "Unlock";
    if (skinIcon) skinIcon->sprite = next->icon;
    if (skinIconSilhouette) skinIconSilhouette->sprite = next->icon;
    // The callbacks run later, so they hold references and check them instead of using raw
    // pointers that could be gone by then.
    engine::Ref<UILevelCompleteScreen> self(this);
    engine::Ref<HoleSkin> skin(next);
    Tavik::Core::SimpleAnimation::AnimateLinear(
        1.0f,
        [self, previous, current](float t) {
            if (self) self->ShowSkinProgress(previous + (current - previous) * engine::Mathf::Clamp01(t));
        },
        [skin, newUnlock] {
            // The queue is a static reference, so the skin stays queued after this screen has
            // hidden.
            if (newUnlock && skin) skinQueued = skin;
        });
}

void UILevelCompleteScreen::ShowSkinProgress(float progress) {
    // The silhouette covers what is missing: a progress of 0.8 leaves a fill of 0.2.
    if (skinIconSilhouette) skinIconSilhouette->SetFillAmount(1.0f - progress);
    if (skinUnlockPercent) skinUnlockPercent->text = PercentText(progress);
}

void UILevelCompleteScreen::OnFrame() {
    // Recomputed each frame because the dial's multiplier changes while it moves: $250 at 1.5
    // reads $375.
    if (bonusIncome && moneySlider)
        bonusIncome->text = "$" + WholeAmount(RoundedProduct(moneySlider->bonusMultiplier(), static_cast<float>(moneyEarned)));
    if (winBonusIncome && winMoneySlider)
        winBonusIncome->text = WholeAmount(RoundedProduct(gemsEarned, winMoneySlider->bonusMultiplier()));
}

void UILevelCompleteScreen::OnClickCollect() {
    // Comes before the payment so a second tap cannot collect the reward again.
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
    // The dials stop before the video starts, because the multiplier is read only when the video
    // reports back; it should be the one on the dial at the click.
    if (moneySlider) moneySlider->isAnimating = false;
    if (winMoneySlider) winMoneySlider->isAnimating = false;
    engine::Ref<UILevelCompleteScreen> self(this);
    Tavik::Ads::AdManager::ShowRewarded(collectX2AdType, [self](bool watched) {
        // If the screen is gone when the video ends, nothing is paid and Finish is not called.
        if (!self) return;
        // No reward without a full watch: the buttons come back, so the player can still collect
        // the plain amount or try again.
        if (!watched) {
            self->EnableButtons(true);
            return;
        }
        if (self->state == FinishState::FAIL) {
            // A missing dial counts as 1, so the plain amount is still paid.
            const float multiplier = self->moneySlider ? self->moneySlider->bonusMultiplier() : 1.0f;
            if (CurrencyQuantity* money = Currency::playerMoney()) money->Add(self->moneyEarned * multiplier);
        } else {
            const float multiplier = self->winMoneySlider ? self->winMoneySlider->bonusMultiplier() : 1.0f;
            if (CurrencyQuantity* gems = Currency::playerGems()) gems->Add(self->gemsEarned * multiplier);
        }
        self->Finish();
    });
}

// The normal hide is used only when an animator is present; without one the screen closes at once.
void UILevelCompleteScreen::HideScreen() {
    if (anim) {
        UIBaseScreen::Hide();
    } else {
        UIBaseScreen::HideInstant();
    }
}

void UILevelCompleteScreen::Finish() {
    // Counted for wins and fails alike, before the branches below, so the early return for the
    // level map does not skip it.
    GameManager::SetNumPlays(GameManager::numPlays() + 1);
    if (state == FinishState::WIN) {
        TavikAnalytics::SlabwellAnalyticsManager::OnLevelComplete();
        LevelDatabase::AdvanceCurrentLevel();
        // The level map shows the unlock of the next level and returns to the menu itself.
        LevelDatabase* levels = LevelDatabase::instance();
        ScreenMapGraph* map = ScreenMapGraph::instance.Get();
        // The index is read after the advance, so it is the newly reached level. With 20 levels, 0
        // to 18 go to the map, while index 19, the last, falls through to the plain reset below.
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
    v("confetti", confetti);
    v("coinsPE", coinsPE);
    v("unlockSkinBox", unlockSkinBox);
    v("skinTitle", skinTitle);
    v("skinUnlockPercent", skinUnlockPercent);
    v("skinIcon", skinIcon);
    v("skinIconSilhouette", skinIconSilhouette);
    v("moneyEarned", moneyEarned);
    v("gemsEarned", gemsEarned);
    v("state", state);
    v("collectButton", collectButton);
    v("collectX2Button", collectX2Button);
}
