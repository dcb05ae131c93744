/*
 * Makes a button click call an operation by name on a target component. OnCreate hooks the button
 * on the same object, and Invoke looks up the target and passes `argument` as the string
 * parameter.
 */
#include "game/screens/UIButtonAction.h"

#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISelectable.h"

ENGINE_REGISTER(UIButtonAction, engine::Component);

void UIButtonAction::OnCreate() {
    if (engine::UIButton* button = sceneObject()->GetComponent<engine::UIButton>())
        button->onClick.Add(this, [this] { Invoke(); });
}

bool UIButtonAction::Invoke() {
    // The target is resolved on each press, so one destroyed after the scene loaded gives a logged
    // error and false.
    engine::Component* component = target.Get();
    if (!component) {
        engine::Debug::LogError("button " + sceneObject()->name + ": its target is gone");
        return false;
    }
    engine::MethodArgument arg;
    arg.stringParameter = argument;
    if (!engine::Methods::Invoke(*component, method, arg)) {
        engine::Debug::LogError("button " + sceneObject()->name + ": the target has no operation " + method);
        return false;
    }
    return true;
}

void UIButtonAction::Fields(engine::FieldVisitor& v) {
    v("target", target);
    v("method", method);
    v("argument", argument);
}
