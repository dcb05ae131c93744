#pragma once
// UISettingsScreen: the game's settings panel. Sound, haptics and restore purchases are the
// base's. Its privacy and terms buttons open the consent platform's settings page instead of
// the web pages; the pages themselves stay reachable through the privacy viewer's two buttons.

#include "framework/ui/BaseUISettingsScreen.h"

class UISettingsScreen : public Tavik::UI::BaseUISettingsScreen {
public:
    void OnPrivacyPolicyClicked() override;
    void OnTermsOfUseClicked() override;

    // The privacy viewer's buttons: the pages at the base's addresses (https only).
    void OpenPrivacyPolicyPage();
    void OpenTermsOfUsePage();
};
