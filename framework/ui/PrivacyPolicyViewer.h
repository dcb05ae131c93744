#pragma once
// PrivacyPolicyViewer: a panel with buttons that open the privacy-policy and terms-of-service
// pages in the system browser. The addresses come from the application-metadata service
// (through ApplicationLinks) at start, and again whenever a pressed link is still empty.
// Only https addresses are opened: they come from a remotely patched configuration, so any
// other address is logged and refused.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

class PrivacyPolicyViewer : public engine::Component {
public:
    engine::Ref<engine::SceneObject> panel;
    std::string privacyPolicyUrl;
    std::string termsOfServiceUrl;

    void Fields(engine::FieldVisitor& v) override;

    // Hides the panel and takes both addresses from the service (a missing service is logged;
    // the links stay empty until a press finds it).
    void OnStart() override;

    // Button: opens the stored address; an empty one is fetched again for the next press and
    // "Was not able to get Privacy Policy URL" is logged.
    void OpenPrivacyPolicy();
    // Button: the same for the terms, logging "Was not able to get ToS URL".
    void OpenTermsOfService();

    void Show();
    void Hide();

private:
    // Opens `url` when it is a safe address; logs and refuses anything else.
    static void OpenChecked(const std::string& url, const char* what);
};
