#pragma once
// BaseUIStartScreen: the title screen. It shows itself when the game returns to its menu,
// hides (the quick hide) when gameplay starts, starts gameplay from its start button, and
// 5 seconds of real time after its show animation has ended turns on a pointing-hand hint.
//
// The hint's delayed call is never cancelled: a start within those 5 seconds still turns the
// hint on inside the now hidden panel, and the next Show() turns it off again. The game's
// events are subscribed with this screen as their owner, so a destroyed start screen is simply
// no longer called.

#include "engine/core/Ref.h"
#include "framework/ui/UIBaseScreen.h"

namespace Tavik::UI {

class BaseUIStartScreen : public UIBaseScreen {
public:
    static constexpr float kHelpHintDelaySeconds = 5.0f;

    engine::Ref<engine::SceneObject> handPointer;

    using UIBaseScreen::Show;
    void Show() override;
    void OnShowAnimationFinished() override;
    virtual void OnClickStart();
    virtual void SetHelpAnim(bool on);

    void OnCreate() override;
    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Tavik::UI
