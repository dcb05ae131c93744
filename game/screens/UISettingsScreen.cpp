/*
 * Routes the two click handlers to one shared consent call, while the two registered page methods
 * each pass their own address to the base's OpenUrl, so the clicks and the pages stay independent
 * of each other.
 */
#include "game/screens/UISettingsScreen.h"

#include "engine/animation/Methods.h"
#include "engine/types/Types.h"
#include "services/ConsentManagement.h"

ENGINE_REGISTER(UISettingsScreen, Tavik::UI::BaseUISettingsScreen);

ENGINE_METHOD(UISettingsScreen, OpenPrivacyPolicyPage);
ENGINE_METHOD(UISettingsScreen, OpenTermsOfUsePage);

// Without a running consent service the buttons do nothing.
void UISettingsScreen::OnPrivacyPolicyClicked() { Tavik::Core::ConsentManagement::Open(); }

void UISettingsScreen::OnTermsOfUseClicked() { Tavik::Core::ConsentManagement::Open(); }

void UISettingsScreen::OpenPrivacyPolicyPage() { OpenUrl(privacyPolicy); }

void UISettingsScreen::OpenTermsOfUsePage() { OpenUrl(termsOfUse); }
