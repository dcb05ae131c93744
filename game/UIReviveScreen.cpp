/*
 * Publishes the screen through a static reference and reads from its panel's active flag whether
 * the offer is up.
 */
#include "game/UIReviveScreen.h"

#include "engine/scene/SceneObject.h"

ENGINE_REGISTER(UIReviveScreen, UIBaseScreen);

void UIReviveScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
}

bool UIReviveScreen::IsShowing() {
    UIReviveScreen* screen = instance.Get();
    return screen && screen->panel && screen->panel->activeSelf();
}
