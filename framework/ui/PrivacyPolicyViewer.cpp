/*
 * Fetches two page addresses at start, keeps them in fields, and opens one per button press. A
 * press with an empty field opens nothing: it asks the service again and logs an error, so an
 * address found then serves the following press. Each button refreshes only its own address.
 */
#include "framework/ui/PrivacyPolicyViewer.h"

#include <optional>

#include "engine/log/Debug.h"
#include "engine/log/Masking.h"
#include "engine/device/Browser.h"
#include "engine/types/Types.h"
#include "framework/ui/ApplicationLinks.h"

ENGINE_REGISTER(PrivacyPolicyViewer, engine::Component);

namespace {

// Addresses are outside input: only a bounded part of one goes into the log, masked.
std::string ForLog(const std::string& url) {
    constexpr std::size_t kMax = 120;
    // The cut comes before the masking, so MaskUrl never sees more than 120 characters. A
    // 121-character address is logged as its masked first 120 plus the dots.
    std::string shown = engine::MaskUrl(url.substr(0, kMax));
    if (url.size() > kMax) shown += "...";
    return shown;
}

}  // namespace

void PrivacyPolicyViewer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("panel", panel);
    v("privacyPolicyUrl", privacyPolicyUrl);
    v("termsOfServiceUrl", termsOfServiceUrl);
}

void PrivacyPolicyViewer::OnStart() {
    Hide();
    std::optional<ApplicationLinks::Addresses> links = ApplicationLinks::Fetch();
    if (!links) {
        engine::Debug::LogWarning(
            "The application metadata service is not available; the privacy and terms links stay empty for now");
        return;
    }
    // Reached only after a successful fetch, which overwrites any addresses from the scene data; a
    // failed one leaves them as they were.
    privacyPolicyUrl = links->privacyPolicyUrl;
    termsOfServiceUrl = links->termsOfServiceUrl;
}

void PrivacyPolicyViewer::OpenPrivacyPolicy() {
    if (!privacyPolicyUrl.empty()) {
        OpenChecked(privacyPolicyUrl, "privacy policy");
        return;
    }
    if (std::optional<ApplicationLinks::Addresses> links = ApplicationLinks::Fetch()) {
        privacyPolicyUrl = links->privacyPolicyUrl;
    }
    engine::Debug::LogError("Was not able to get Privacy Policy URL");
}

void PrivacyPolicyViewer::OpenTermsOfService() {
    if (!termsOfServiceUrl.empty()) {
        OpenChecked(termsOfServiceUrl, "terms of service");
        return;
    }
    if (std::optional<ApplicationLinks::Addresses> links = ApplicationLinks::Fetch()) {
        termsOfServiceUrl = links->termsOfServiceUrl;
    }
    engine::Debug::LogError("Was not able to get ToS URL");
}

void PrivacyPolicyViewer::OpenChecked(const std::string& url, const char* what) {
    // Checked at each opening rather than when the address is stored, so values from scene data
    // and from the service meet the same rule.
    if (!ApplicationLinks::IsSafeToOpen(url)) {
        engine::Debug::LogError(std::string("The ") + what + " address is not an https address and was not opened: " +
                                ForLog(url));
        return;
    }
    engine::Browser::OpenURL(url);
}

void PrivacyPolicyViewer::Show() {
    if (engine::SceneObject* shown = panel.Get()) shown->SetActive(true);
}

void PrivacyPolicyViewer::Hide() {
    if (engine::SceneObject* shown = panel.Get()) shown->SetActive(false);
}
