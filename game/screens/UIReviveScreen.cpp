/*
 * Offers a second chance and turns the answer into a game state. Show starts the heart's drain,
 * and the offer then ends in a watched video, which resumes play, or in a refusal, which fails the
 * round; an empty heart takes the refusal path itself. Each way of hiding the screen cancels the
 * drain first, and keepPlayingClicked keeps a drain that ends during the video from failing the
 * round.
 */
#include "game/screens/UIReviveScreen.h"

#include "engine/ui/UIImage.h"
#include "framework/input/HapticUtil.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/screens/UIHudTimer.h"
#include "services/AdManager.h"

ENGINE_REGISTER(UIReviveScreen, UIBaseScreen);

using Tavik::Core::SimpleAnimation;

void UIReviveScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    GameEvents::onTimerRVWatched.Add(this, [this] { OnTimerRVWatched(); });
    GameEvents::onLevelWin.Add(this, [this] { OnReset(); });
    if (keepPlayingButton) keepPlayingButton->onClick.Add(this, [this] { OnClickKeepPlaying(); });
    if (noThanksButton) noThanksButton->onClick.Add(this, [this] { OnClickNoThanks(); });
}

bool UIReviveScreen::IsShowing() {
    UIReviveScreen* screen = instance.Get();
    return screen && screen->panel && screen->panel->activeSelf();
}

void UIReviveScreen::Show() {
    UIBaseScreen::Show();
    // Must be cleared before the drain starts: a true left from an earlier offer would stop the
    // empty heart from failing this round.
    keepPlayingClicked = false;
    GameManager* manager = GameManager::instance();
    const float upgrade = manager && manager->timeUpgrade ? static_cast<float>(manager->timeUpgrade->GetAffect()) : 0.0f;
    // With RVTime at 8 and an upgrade affect of 2, the number shown is made from 10. A missing
    // manager or upgrade adds 0.
    if (reviveSecondsText) reviveSecondsText->text = "+" + UIHudTimer::ShortNumber(RVTime + upgrade) + " SECONDS";
    EnableButtons(true);
    HapticUtil::Haptic(engine::HapticKind::MediumImpact);
    DrainReviveHeart();
    SoundManager::PlaySound("revive");
}

void UIReviveScreen::StopDrain() {
    drain_.Cancel();
    drain_ = {};
}

// Without an animation state machine the screen's own Hide does nothing; the offer must still
// go, so the panel is taken down at once then.
void UIReviveScreen::HidePanel() {
    StopDrain();
    if (anim) {
        // The base is named explicitly because a plain Hide() would call the override below, which
        // leads back here without end.
        UIBaseScreen::Hide();
    } else {
        UIBaseScreen::HideInstant();
    }
}

void UIReviveScreen::Hide() { HidePanel(); }

void UIReviveScreen::HideInstant() {
    StopDrain();
    UIBaseScreen::HideInstant();
}

void UIReviveScreen::DrainReviveHeart() {
    engine::UIImage* heart = reviveHeartIcon ? reviveHeartIcon->GetComponent<engine::UIImage>() : nullptr;
    if (heart) heart->SetFillAmount(1.0f);
    engine::Ref<engine::UIImage> heartRef(heart);
    engine::Ref<UIReviveScreen> self(this);
    // A repeated call must not leave two drains running, since each could fail the round when it
    // finishes.
    StopDrain();
    drain_ = SimpleAnimation::AnimateLinear(
        5.5f,
        [heartRef](float t) {
            // Eases the linear time so the heart empties slowly at both ends: at u = 0.25 the fill
            // is 1 - 0.15625, about 0.84, and at 0.5 it is 0.5.
            const float u = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            if (heartRef) heartRef->SetFillAmount(1.0f - (3 * u * u - 2 * u * u * u));
        },
        [self] {
            if (self && !self->keepPlayingClicked) self->OnClickNoThanks();
        });
}

void UIReviveScreen::OnClickKeepPlaying() {
    // Locks both buttons while the video is up; they come back only if it was not watched. The
    // drain is not cancelled here, so the flag has to be set before the ad is requested.
    EnableButtons(false);
    keepPlayingClicked = true;
    engine::Ref<UIReviveScreen> self(this);
    Tavik::Ads::AdManager::ShowRewarded(adType, [self](bool watched) {
        if (!self) return;
        if (!watched) {
            self->EnableButtons(true);
            return;
        }
        // A success that comes after the round has ended (or was abandoned) changes nothing.
        if (GameEvents::state != GameEvents::State::PAUSED) return;
        self->HidePanel();
        GameEvents::EnterGameplay();
    });
}

void UIReviveScreen::OnClickNoThanks() {
    EnableButtons(false);
    HidePanel();
    RVTime = 0.0f;
    GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
}

void UIReviveScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("reviveHeartIcon", reviveHeartIcon);
    v("reviveSecondsText", reviveSecondsText);
    v("adType", adType);
    v("keepPlayingClicked", keepPlayingClicked);
    v("RVTime", RVTime);
    v("keepPlayingButton", keepPlayingButton);
    v("noThanksButton", noThanksButton);
}
