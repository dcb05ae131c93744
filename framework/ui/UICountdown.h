#pragma once
// UICountdown: a text overlay that counts down for a given time and then calls back (shown,
// for example, for five seconds before an interstitial advert: ":05", ":04", ... ":00").
// It runs on the shared tween runner and so follows its game-time and pausing rules.

#include <functional>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIText.h"

class UICountdown : public engine::Component {
public:
    engine::Ref<engine::UIText> timer;

    void Fields(engine::FieldVisitor& v) override;

    // Hidden until a countdown is shown.
    void OnCreate() override;

    // Shows the overlay and counts `time` seconds down; at the end hides it and runs
    // `callback`. The remaining seconds are written with no decimals after ":0" when the whole
    // duration is below 10, else after ":". A second call while one runs starts a second
    // countdown and both write the text. A countdown destroyed mid-run only runs the callback.
    virtual void ShowCountdown(float time, std::function<void()> callback);

    // True while a countdown writes the text.
    bool isShowing() const { return isShowing_; }

private:
    bool isShowing_ = false;
};
