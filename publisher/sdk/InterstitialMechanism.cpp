/*
 * Serves an interstitial request from one of two sources and reports the outcome through shared
 * events. ShowInterstitial tries a cross-promotion ad when its turn has come, then a mediated ad,
 * then cross-promotion as a fallback, and otherwise reports a failure. The provider's events and
 * the cross-promotion ad's callbacks both end in the same display, click, close and fail events.
 * The counters, the first-ad flag and the held cross-promotion ad are shared by the readiness and
 * show paths, so a change to one affects the other.
 */
#include "publisher/sdk/InterstitialMechanism.h"

#include "engine/loop/Time.h"
#include "engine/types/Types.h"
#include "publisher/sdk/BannerMechanism.h"
#include "publisher/sdk/CpMechanismSettings.h"
#include "publisher/sdk/IAdsProvider.h"
#include "publisher/sdk/LBSDK.h"

ENGINE_REGISTER(Vandrel::Lumbra::InterstitialMechanism, engine::Component);

namespace Vandrel::Lumbra {

using Mirelo::CrossPromo::AdUnit;
using Mirelo::CrossPromo::IAd;

namespace {

float Now() { return engine::Time::realtimeSinceStartup(); }

}  // namespace

// ---- Start and configuration --------------------------------------------------------------------

void InterstitialMechanism::Initialize() {
    // The two subscriptions filled in here are given back by Unhook in OnDestroyed.
    CpMechanismSettings::Hook(this, [this] { GetConfiguration(); }, [this] { DeinitializeCrossPromo(); }, remoteLoaded_,
                              coreStopping_);
}

void InterstitialMechanism::GetConfiguration() {
    static const CpMechanismKeys keys("Interstitial");
    CpMechanismSettings::Read(keys,
                              {firstNonCPFired, cpInterstitialInterval, cpInterstitialMaxNumber, cpAvailabilityCheck,
                               cpPreFillDelay, mediationStartTime, cpDelayIsOn},
                              UnparsableDelay::SwitchesDelayOff);
    // A negative interval turns cross-promotion off, 0 leaves it as a fallback only, and a
    // positive one also gives it regular turns.
    if (cpInterstitialInterval >= 0 && !cpInterstitial) LoadCpInterstitial();
}

void InterstitialMechanism::SetAdsProvider(IAdsProvider* provider) {
    // The first provider stays attached while it lives; a later one is accepted only once
    // Provider() returns null.
    if (Provider() || !provider) return;
    mediationStartTime = Now();
    cpDelayIsOn = mediationStartTime > 0.0f && cpPreFillDelay > 0.0f;
    provider_ = provider;
    // The raw pointer cannot tell whether the provider still exists, so Provider() returns it only
    // while this reference holds.
    providerAlive_ = engine::ObjectRef(dynamic_cast<engine::Object*>(provider));
    close_ = provider->EndOfAdEvent().Add(this, [this] { OnInterstitialClose(); });
    click_ = provider->InterstitialClickedEvent().Add(this, [this] { OnInterstitialClick(); });
    display_ = provider->InterstitialDisplayEvent().Add(this, [this](const std::string& placement) {
        OnInterstitialDisplay(placement);
    });
    fail_ = provider->AdFailEvent().Add(this, [this] { OnInterstitialFail(); });
}

void InterstitialMechanism::Unbind() {
    // A provider that is already gone is not touched; its subscriptions are simply forgotten.
    if (IAdsProvider* provider = Provider()) {
        provider->EndOfAdEvent().Remove(close_);
        provider->InterstitialClickedEvent().Remove(click_);
        provider->InterstitialDisplayEvent().Remove(display_);
        provider->AdFailEvent().Remove(fail_);
    }
    provider_ = nullptr;
    providerAlive_ = engine::ObjectRef();
}

void InterstitialMechanism::OnDestroyed() {
    Unbind();
    DestroyCpInterstitial();
    CpMechanismSettings::Unhook(remoteLoaded_, coreStopping_);
}

void InterstitialMechanism::StartCachingInterstitial() {
    if (IAdsProvider* provider = Provider()) provider->StartCachingInterstitial();
}

// ---- Cross-promotion interstitial ---------------------------------------------------------------

bool InterstitialMechanism::IsCpFirstAllowed() {
    if (firstNonCPFired) return true;
    if (!cpDelayIsOn) return false;
    // With a delay of 10 s and a start at 5 s, a query at 14 s is refused (9 s passed) and one at
    // 16 s is allowed (11 s passed). The flag then stays set, so the delay is not measured again.
    if (cpPreFillDelay < Now() - mediationStartTime) {
        firstNonCPFired = true;
        return true;
    }
    return false;
}

void InterstitialMechanism::LoadCpInterstitial() {
    if (cpInterstitialInterval < 0) return;
    std::shared_ptr<IAd> ad = CrossPromoAds::GetAd(AdUnit::Interstitial);
    if (!ad) return;
    cpInterstitial = ad;
    engine::ObjectRef self(this);
    // The callbacks hold the ad weakly: a shared pointer inside the ad's own handlers would keep
    // it alive through itself.
    std::weak_ptr<IAd> weak = ad;
    cpSubscriptions_.clicked = ad->AddClicked([this, self] {
        if (self) OnInterstitialClick();
    });
    cpSubscriptions_.shown = ad->AddShown([this, self] {
        if (self) OnInterstitialDisplay();
    });
    cpSubscriptions_.hidden = ad->AddHidden([this, self, weak] {
        // The routine waits for the end of the frame, so the ad is not destroyed while its own
        // callback is still running.
        if (self) StartRoutine(OnInterstitialCpClose(weak.lock()));
    });
    cpSubscriptions_.showFailed = ad->AddShowFailed([this, self, weak] {
        if (self) StartRoutine(OnInterstitialCpFail(weak.lock()));
    });
}

void InterstitialMechanism::DestroyCpInterstitial() {
    if (!cpInterstitial) return;
    // The member is emptied before Destroy, so code that runs during the teardown no longer finds
    // this ad.
    std::shared_ptr<IAd> ad = std::move(cpInterstitial);
    cpInterstitial.reset();
    cpSubscriptions_.Remove(*ad);
    ad->Destroy();
}

bool InterstitialMechanism::IsCpInterstitialReady() {
    if (!cpInterstitial) LoadCpInterstitial();
    return cpInterstitial != nullptr;
}

bool InterstitialMechanism::IsCpInterstitialAllowed() { return CapAllows() && IsCpFirstAllowed(); }

// ---- Outcomes -----------------------------------------------------------------------------------

void InterstitialMechanism::OnInterstitialDisplay(const std::string& placement) {
    shownOrigins.Count(AdOrigin::Mediated);
    InterstitialDisplayEvent.Invoke(placement);
}

void InterstitialMechanism::OnInterstitialDisplay() {
    shownOrigins.Count(AdOrigin::CrossPromotion);
    // A path that did not step the banner aside first still gets a clear screen.
    if (BannerMechanism::BannerOnScreen()) {
        LBSDK::HideBanner();
        showBannerAgain = true;
    }
    InterstitialDisplayEvent.Invoke(lastPlacement);
}

void InterstitialMechanism::OnInterstitialClick() { InterstitialClickEvent.Invoke(); }

// A mediated failure is reported at once.
void InterstitialMechanism::OnInterstitialFail() { InterstitialFailEvent.Invoke(); }

void InterstitialMechanism::OnInterstitialClose() {
    if (showBannerAgain) {
        // Cleared before the banner is shown, so one hidden banner is brought back only once.
        showBannerAgain = false;
        LBSDK::ShowBanner();
    }
    InterstitialCloseEvent.Invoke();
}

engine::Routine InterstitialMechanism::OnInterstitialCpClose(std::shared_ptr<IAd> ad) {
    co_await engine::EndOfFrame{};
    // Another ad may have taken the member's place during the wait; only the ad that closed is
    // destroyed.
    if (ad == cpInterstitial) DestroyCpInterstitial();
    if (showBannerAgain) {
        showBannerAgain = false;
        LBSDK::ShowBanner();
    }
    InterstitialCloseEvent.Invoke();
}

engine::Routine InterstitialMechanism::OnInterstitialCpFail(std::shared_ptr<IAd> ad) {
    co_await engine::EndOfFrame{};
    if (ad == cpInterstitial) DestroyCpInterstitial();
    InterstitialFailEvent.Invoke();
}

// ---- Readiness and show -------------------------------------------------------------------------

bool InterstitialMechanism::IsInterstitialReady(const std::string& placement) {
    IAdsProvider* provider = Provider();
    if (provider && provider->IsInterstitialReady(placement)) return true;
    if (!cpInterstitial) LoadCpInterstitial();
    return IsCpFirstAllowed() && cpAvailabilityCheck && cpInterstitial != nullptr;
}

void InterstitialMechanism::ShowCp() {
    normalAdsCounter = 0;
    // This local copy keeps the ad alive through Show even if a callback empties the member.
    std::shared_ptr<IAd> ad = cpInterstitial;
    ad->Show();
}

void InterstitialMechanism::ShowInterstitial(const std::string& placement) {
    lastPlacement = placement;
    // With an interval of 3, two mediated shows bring the counter to 2, and the third request
    // meets 2 + 1 >= 3 and tries cross-promotion. If that is not possible the request goes on to
    // mediation and the counter keeps growing, so the next request tries again.
    if (cpInterstitialInterval > 0 && normalAdsCounter + 1 >= cpInterstitialInterval) {
        if (!cpInterstitial) LoadCpInterstitial();
        if (cpInterstitial && CapAllows() && IsCpFirstAllowed()) {
            cpInterstitialCounter += 1;
            ShowCp();
            return;
        }
    }
    IAdsProvider* provider = Provider();
    if (provider && provider->IsInterstitialReady(placement)) {
        // A mediated show satisfies the first-ad rule, so cross-promotion no longer depends on the
        // delay.
        firstNonCPFired = true;
        normalAdsCounter += 1;
        provider->ShowAdWithLocation(placement);
        return;
    }
    // Unlike the regular turn above, this fallback also runs at interval 0.
    if (cpInterstitialInterval >= 0) {
        if (!cpInterstitial) LoadCpInterstitial();
        if (cpInterstitial && CapAllows() && IsCpFirstAllowed()) {
            ShowCp();
            return;
        }
    }
    // The failure is raised after the caller has returned, not from inside its own call.
    StartRoutine(FailAtEndOfFrame());
}

engine::Routine InterstitialMechanism::FailAtEndOfFrame() {
    co_await engine::EndOfFrame{};
    InterstitialFailEvent.Invoke();
}

}  // namespace Vandrel::Lumbra
