/*
 * Ties the review panel to two game events, one showing it and one hiding it, and lets the
 * continue button leave the review.
 */
#include "game/screens/UIProgressScreen.h"

#include "engine/animation/Methods.h"
#include "engine/types/Types.h"
#include "game/core/GameEvents.h"
#include "services/AdManager.h"

ENGINE_REGISTER(UIProgressScreen, UIBaseScreen);

ENGINE_METHOD(UIProgressScreen, OnClickContinue);

void UIProgressScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    GameEvents::onReset.Add(this, [this] { Hide(); });
    GameEvents::onEnterProgressReview.Add(this, [this] { Show(); });
}

void UIProgressScreen::OnClickContinue() {
    // The reset comes before the interstitial, so returning to the menu does not wait for the ad's
    // outcome.
    GameEvents::EnterReset(true);
    Tavik::Ads::AdManager::ShowInterstitial(i_Complete);
}

void UIProgressScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("i_Complete", i_Complete);
}
