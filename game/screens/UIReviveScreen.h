#pragma once
// UIReviveScreen: the revive offer shown 1.5 s after the round timer ran out, from the first
// revive level on. The player watches a rewarded video to play on with a full round time, or
// declines and fails; a heart drains for 5.5 s and, when it is empty and the player has not
// chosen to watch, the round fails.
//
// The drain stops when the screen hides (a win while it is up must not fail a later round), and
// a video that reports success acts only while the round is still paused (a win or a reset in
// the meantime must not be turned back into play).
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/AdVariant.h"
#include "framework/runtime/SimpleAnimation.h"
#include "framework/ui/UIBaseScreen.h"

class UIReviveScreen : public UIBaseScreen {
public:
    engine::Ref<engine::SceneObject> reviveHeartIcon;
    engine::Ref<engine::UIText> reviveSecondsText;
    Tavik::Ads::AdVariantReference adType;
    bool keepPlayingClicked = false;
    float RVTime = 0.0f;
    // The two buttons; their clicks are the screen's two choices.
    engine::Ref<engine::UIButton> keepPlayingButton;
    engine::Ref<engine::UIButton> noThanksButton;

    static inline engine::Ref<UIReviveScreen> instance;

    void OnCreate() override;
    void Show() override;
    void Hide() override;
    void HideInstant() override;
    void OnClickKeepPlaying();
    void OnClickNoThanks();
    void OnTimerRVWatched() { RVTime = 8.0f; }
    void OnReset() { RVTime = 0.0f; }
    void DrainReviveHeart();

    // The panel is up.
    static bool IsShowing();

    void Fields(engine::FieldVisitor& v) override;

private:
    void StopDrain();
    void HidePanel();

    Tavik::Core::SimpleAnimation::AnimationHandle drain_;
};
