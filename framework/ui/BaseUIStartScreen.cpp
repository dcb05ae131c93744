/*
 * Drives the title screen from two game events and adds a delayed hint. The reset event shows the
 * screen, and the end of the show clip schedules the hint. The start button only calls into
 * GameEvents; hiding is left to the onEnterGameplay subscription.
 */
#include "framework/ui/BaseUIStartScreen.h"

#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"
// One of the framework's few calls upwards: the start button starts the game's round.
#include "game/core/GameEvents.h"

ENGINE_REGISTER(Tavik::UI::BaseUIStartScreen, UIBaseScreen);

ENGINE_METHOD(Tavik::UI::BaseUIStartScreen, OnClickStart);

namespace Tavik::UI {

void BaseUIStartScreen::OnCreate() {
    UIBaseScreen::OnCreate();
    // Through the virtual operations, so that a game screen's overrides run.
    GameEvents::onReset.Add(this, [this] { Show(); });
    GameEvents::onEnterGameplay.Add(this, [this] { Hide(); });
    // The base OnCreate can open the panel without going through Show(), so the hint has to be
    // turned off here as well.
    SetHelpAnim(false);
}

void BaseUIStartScreen::Show() {
    UIBaseScreen::Show();
    SetHelpAnim(false);
}

void BaseUIStartScreen::OnShowAnimationFinished() {
    UIBaseScreen::OnShowAnimationFinished();
    if (!handPointer) return;
    // The delayed call keeps a Ref and resolves it only when it runs, so a screen that is gone by
    // then is skipped.
    engine::Ref<BaseUIStartScreen> self(this);
    Core::CInvoker::InvokeDelayed(
        [self] {
            if (BaseUIStartScreen* screen = self.Get()) screen->SetHelpAnim(true);
        },
        kHelpHintDelaySeconds, "");
}

void BaseUIStartScreen::OnClickStart() {
    engine::Debug::Log("on click start");
    GameEvents::EnterGameplay();
}

void BaseUIStartScreen::SetHelpAnim(bool on) {
    if (engine::SceneObject* hand = handPointer.Get()) hand->SetActive(on);
}

void BaseUIStartScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("handPointer", handPointer);
}

}  // namespace Tavik::UI
