/*
 * Reads a template's status from the consent service and passes the answer to the mediation layer.
 * SetConsent runs the Moloco and Facebook steps in turn, each asking the service afresh. Nothing
 * is cached here, so a changed consent reaches the networks only when these methods run again.
 */
#include "publisher/sdk/SdkConsentHandler.h"

#include "engine/text/Format.h"
#include "platform/Platform.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"

namespace Vandrel::Lumbra {

using Mirelo::FilteredLogger::Log;

bool SdkConsentHandler::HasConsent(const std::string& templateId) {
    // A missing service counts as no consent, so the callers pass on a refusal or stay silent
    // instead of failing.
    auto* consent = Mirelo::Core::GetService<Mirelo::IConsentService>();
    return consent && consent->GetConsentStatus(templateId) == Mirelo::ConsentStatus::Granted;
}

void SdkConsentHandler::SetConsent() {
    SetMolocoConsent();
    SetFacebookAudienceNetworkConsent();
}

void SdkConsentHandler::SetMolocoConsent() {
    const bool consent = HasConsent(MolocoTemplateId);
    Log::Info(engine::Format("{0} :: {1} => {2}", "SdkConsentHandler", "SetMolocoConsent", consent));
    // The two flags are opposites: true, false with consent and false, true without it.
    platform::Platform::Current().mediation().SetNetworkPrivacy("Moloco", consent, !consent);
}

void SdkConsentHandler::SetFacebookAudienceNetworkConsent() {
    if (!HasConsent(FacebookAudienceNetworkTemplateId)) return;
    platform::Platform::Current().mediation().SetNetworkDataProcessingOptions("FacebookAudienceNetwork", {}, 0, 0);
}

void SdkConsentHandler::SetBigoAdsConsent() {
    const bool consent = HasConsent(BigoAdsTemplateId);
    auto& mediation = platform::Platform::Current().mediation();
    mediation.SetNetworkPrivacy("BigoAds.GDPR", consent, !consent);
    mediation.SetNetworkPrivacy("BigoAds.CCPA", consent, !consent);
}

}  // namespace Vandrel::Lumbra
