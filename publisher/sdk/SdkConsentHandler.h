#pragma once
// SdkConsentHandler: passes the player's consent, as the consent service recorded it, to the
// ad networks that the mediation SDK loads. Each network has its own consent template; a
// network counts as consented when its template's status is Granted (Unknown is not).

#include <string>

namespace Vandrel::Lumbra {

class SdkConsentHandler {
public:
    static constexpr const char* MolocoTemplateId = "4aewwI226";
    static constexpr const char* FacebookAudienceNetworkTemplateId = "mo9Qtaaw7rrQ_w";
    static constexpr const char* BigoAdsTemplateId = "WIP";

    // Status Granted in the consent service; false without one.
    static bool HasConsent(const std::string& templateId);
    static void SetConsent();
    static void SetMolocoConsent();
    // Only with consent: without it nothing is called and the network keeps its own default.
    static void SetFacebookAudienceNetworkConsent();
    // Not called by the program.
    static void SetBigoAdsConsent();
    // Entry points for another platform; nothing here.
    static void _SetLDUForFAN() {}
    static void _SetBigoAdsConsent(bool) {}
};

}  // namespace Vandrel::Lumbra
