#pragma once
// UIHudTimer: the round timer, a small label with a ring that rides on the hole. It shows the
// whole seconds left, drains its ring through a colour ramp, pulses in the last ten seconds
// and, at zero, pauses the game; 1.5 s later it fails the round (below the first revive
// level) or offers the revive. A round lasts the time upgrade's effect, plus 8 s after a
// rewarded video for time, plus the TIMER skin buff.
//
// Main thread only. The label is rewritten only when the shown number changes.

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/content/Curves.h"

class UIHudTimer : public engine::Component {
public:
    engine::Ref<engine::UIText> timer;
    engine::Ref<engine::UIImage> timerProgress;
    ColorGradient colorRamp;
    engine::Ref<engine::Animator> anim;
    float startTime = 0.0f;
    float RVTime = 0.0f;

    static inline engine::Ref<UIHudTimer> instance;

    float roundTime() const;
    void OnCreate() override;
    void OnReset();
    void OnGameplayBegin();
    void OnTimerRVWatched();
    void SetRoundTime();
    static bool BonusScreenOpen();

    void OnFrame() override;
    void OnLateFrame() override;

    void Fields(engine::FieldVisitor& v) override;

    // The whole seconds shown by the last frame's countdown.
    int shownSeconds() const { return lastShown_; }

    // A number in its shortest decimal form: 30, 8.5.
    static std::string ShortNumber(float value);

private:
    void ShowLabel(const std::string& text);
    void ShowShown(int shown);

    bool upgradeSubscribed_ = false;
    int lastShown_ = -1;
};
