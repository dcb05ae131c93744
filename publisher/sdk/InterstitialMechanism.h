#pragma once
// InterstitialMechanism: chooses for every interstitial request between a mediated
// interstitial and one of the publisher's cross-promotion interstitials, and turns both kinds
// of outcome into one set of events. Its rules are RewardedMechanism's (interval, cap,
// first-ad rule with the pre-fill delay, fallback), with these differences:
//   - mediationStartTime starts at +1.0, so a pre-fill delay read before the adapter is
//     attached already counts, from 1 s after start-up;
//   - no caller can override the availability check;
//   - a banner on screen when a cross-promotion interstitial shows is hidden (as a user
//     action) and shown again when it closes;
//   - no new cross-promotion ad is requested after a close or failure (the next readiness
//     query or show asks for one); any cross-promotion ad object is kept;
//   - a mediated failure is reported at once.
// Main thread only.

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "publisher/crosspromo/CrossPromoContracts.h"
#include "publisher/sdk/AdMechanisms.h"
#include "publisher/sdk/CrossPromoAds.h"

namespace Vandrel::Lumbra {

class InterstitialMechanism : public engine::Component, public IInterstitialMechanism {
public:
    void Initialize() override;
    void SetAdsProvider(IAdsProvider* provider) override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowInterstitial(const std::string& placement) override;
    void OnDestroyed() override;

    void GetConfiguration();
    void StartCachingInterstitial();
    bool IsCpInterstitialReady();
    bool IsCpInterstitialAllowed();
    void DeinitializeCrossPromo() { DestroyCpInterstitial(); }

    int normalAdsCounter = 0;
    int cpInterstitialInterval = 0;
    std::shared_ptr<Mirelo::CrossPromo::IAd> cpInterstitial;
    int cpInterstitialCounter = 0;
    int cpInterstitialMaxNumber = -1;
    bool cpAvailabilityCheck = true;
    float cpPreFillDelay = -1.0f;
    float mediationStartTime = 1.0f;
    bool cpDelayIsOn = false;
    std::string lastPlacement;
    bool showBannerAgain = false;
    bool firstNonCPFired = false;

private:
    bool IsCpFirstAllowed();
    bool CapAllows() const { return cpInterstitialMaxNumber < 0 || cpInterstitialCounter < cpInterstitialMaxNumber; }
    void LoadCpInterstitial();
    void DestroyCpInterstitial();
    void ShowCp();
    // Mediated display, with the adapter's placement.
    void OnInterstitialDisplay(const std::string& placement);
    // Cross-promotion display, with the placement of the last show request.
    void OnInterstitialDisplay();
    void OnInterstitialClick();
    void OnInterstitialFail();
    void OnInterstitialClose();
    engine::Routine OnInterstitialCpClose(std::shared_ptr<Mirelo::CrossPromo::IAd> ad);
    engine::Routine OnInterstitialCpFail(std::shared_ptr<Mirelo::CrossPromo::IAd> ad);
    engine::Routine FailAtEndOfFrame();
    void Unbind();
    IAdsProvider* Provider() const { return providerAlive_ ? provider_ : nullptr; }

    IAdsProvider* provider_ = nullptr;
    engine::ObjectRef providerAlive_;
    AdSubscriptions cpSubscriptions_;
    engine::Subscription close_, click_, display_, fail_;
    engine::Subscription remoteLoaded_, coreStopping_;
};

}  // namespace Vandrel::Lumbra
