#include "game/screens/UIBonusBundleScreen.h"

#include "engine/scene/SceneObject.h"

ENGINE_REGISTER(UIBonusBundleScreen, UIBaseScreen);

void UIBonusBundleScreen::OnCreate() {
    Instance = this;
    UIBaseScreen::OnCreate();
}

bool UIBonusBundleScreen::IsOpen() {
    UIBonusBundleScreen* screen = Instance.Get();
    return screen && screen->panel && screen->panel->activeSelf();
}
