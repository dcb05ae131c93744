/*
 * Publishes the bundles screen as the current instance at creation and again whenever it is shown.
 */
#include "game/screens/UiIAPBundlesScreen.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(UiIAPBundlesScreen, UIBaseScreen);

void UiIAPBundlesScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
}

void UiIAPBundlesScreen::Show() {
    instance = this;
    UIBaseScreen::Show();
}
