/*
 * Serves rewarded video requests from two sources, the mediated adapter and a preloaded
 * cross-promotion ad, and reports both through the same OnVideo handlers. ShowRewarded tries
 * cross-promotion first when the interval is due, then mediation, then cross-promotion as a
 * fallback, and otherwise reports a failure. normalAdsCounter carries the interval from one
 * request to the next, while firstNonCPFired holds cross-promotion back until a mediated video has
 * been requested from the adapter or the pre-fill delay has run out. SetAdsProvider must run
 * before mediated videos can play and also starts the clock for that delay.
 */
#include "publisher/sdk/RewardedMechanism.h"

#include "engine/loop/Time.h"
#include "engine/types/Types.h"
#include "publisher/sdk/CpMechanismSettings.h"
#include "publisher/sdk/IAdsProvider.h"

ENGINE_REGISTER(Vandrel::Lumbra::RewardedMechanism, engine::Component);

namespace Vandrel::Lumbra {

using Mirelo::CrossPromo::AdUnit;
using Mirelo::CrossPromo::IAd;

namespace {

float Now() { return engine::Time::realtimeSinceStartup(); }

}  // namespace

// ---- Start and configuration --------------------------------------------------------------------

void RewardedMechanism::Initialize() {
    CpMechanismSettings::Hook(this, [this] { GetConfiguration(); }, [this] { DeinitializeCrossPromo(); }, remoteLoaded_,
                              coreStopping_);
}

void RewardedMechanism::GetConfiguration() {
    static const CpMechanismKeys keys("Rewarded");
    CpMechanismSettings::Read(keys,
                              {firstNonCPFired, cpRewardedInterval, cpRewardedMaxNumber, cpAvailabilityCheck,
                               cpPreFillDelay, mediationStartTime, cpDelayIsOn},
                              UnparsableDelay::KeepsSwitch);
    // A negative interval switches cross-promotion loading off, while zero still loads an ad for
    // use as a fallback. An ad already held is kept when the settings are read again.
    if (cpRewardedInterval >= 0 && !cpRewarded) LoadCpRewarded();
}

void RewardedMechanism::SetAdsProvider(IAdsProvider* provider) {
    // The first adapter stays bound: a second call returns before subscribing, so no event is
    // handled twice.
    if (Provider() || !provider) return;
    mediationStartTime = Now();
    cpDelayIsOn = mediationStartTime > 0.0f && cpPreFillDelay > 0.0f;
    provider_ = provider;
    providerAlive_ = engine::ObjectRef(dynamic_cast<engine::Object*>(provider));
    cached_ = provider->VideoCachedSuccessfulEvent().Add(this, [this] { OnVideoCachedSuccessfulEvent(); });
    display_ = provider->VideoDisplayEvent().Add(this, [this](const std::string& placement) {
        shownOrigins.Count(AdOrigin::Mediated);
        OnVideoDisplayEvent(placement);
    });
    success_ = provider->VideoSuccessEvent().Add(this, [this] { OnVideoSuccessEvent(); });
    fail_ = provider->VideoFailEvent().Add(this, [this](const std::string& placement) { OnVideoFailEvent(placement); });
    canceled_ = provider->VideoCanceledEvent().Add(this, [this] { OnVideoCanceledEvent(); });
    click_ = provider->VideoClickEvent().Add(this, [this] { OnVideoClickEvent(); });
}

void RewardedMechanism::Unbind() {
    if (IAdsProvider* provider = Provider()) {
        provider->VideoCachedSuccessfulEvent().Remove(cached_);
        provider->VideoDisplayEvent().Remove(display_);
        provider->VideoSuccessEvent().Remove(success_);
        provider->VideoFailEvent().Remove(fail_);
        provider->VideoCanceledEvent().Remove(canceled_);
        provider->VideoClickEvent().Remove(click_);
    }
    provider_ = nullptr;
    providerAlive_ = engine::ObjectRef();
}

void RewardedMechanism::OnDestroyed() {
    Unbind();
    DestroyCpRewarded();
    CpMechanismSettings::Unhook(remoteLoaded_, coreStopping_);
}

// ---- Cross-promotion video ----------------------------------------------------------------------

bool RewardedMechanism::IsCpFirstAllowed() {
    // With a start time of 10 and a delay of 30, the gate is still shut at 40, because the
    // comparison is strict, and opens just after. Opening is stored in firstNonCPFired, so later
    // calls skip the clock.
    if (firstNonCPFired) return true;
    if (!cpDelayIsOn) return false;
    if (cpPreFillDelay < Now() - mediationStartTime) {
        firstNonCPFired = true;
        return true;
    }
    return false;
}

void RewardedMechanism::LoadCpRewarded() {
    if (cpRewardedInterval < 0) return;
    std::shared_ptr<IAd> ad = CrossPromoAds::GetAd(AdUnit::Rewarded);
    // Only a rewarded ad can tell whether its close earned the reward.
    if (!ad || !dynamic_cast<Mirelo::CrossPromo::IRewardedAd*>(ad.get())) return;
    cpRewarded = ad;
    engine::ObjectRef self(this);
    // The callbacks hold the ad weakly, since a strong pointer stored in the ad's own handlers
    // would keep it alive forever. The self reference covers the mechanism being destroyed before
    // the ad reports.
    std::weak_ptr<IAd> weak = ad;
    cpSubscriptions_.clicked = ad->AddClicked([this, self] {
        if (self) OnVideoClickEvent();
    });
    cpSubscriptions_.shown = ad->AddShown([this, self] {
        if (self) OnCpRewardedShown();
    });
    cpSubscriptions_.hidden = ad->AddHidden([this, self, weak] {
        if (self) StartRoutine(OnCpRewardedHidden(weak.lock()));
    });
    cpSubscriptions_.showFailed = ad->AddShowFailed([this, self, weak] {
        if (self) StartRoutine(OnCpRewardedFail(weak.lock()));
    });
}

void RewardedMechanism::DestroyCpRewarded() {
    if (!cpRewarded) return;
    // The field is emptied and the handlers removed before Destroy, so nothing raised during it
    // reaches this mechanism or finds a half-destroyed ad as the current one.
    std::shared_ptr<IAd> ad = std::move(cpRewarded);
    cpRewarded.reset();
    cpSubscriptions_.Remove(*ad);
    ad->Destroy();
}

bool RewardedMechanism::IsCpRewardedReady() {
    if (!cpRewarded) LoadCpRewarded();
    return cpRewarded != nullptr;
}

bool RewardedMechanism::IsCpRewardedAllowed() { return CapAllows() && IsCpFirstAllowed(); }

void RewardedMechanism::OnCpRewardedShown() {
    shownOrigins.Count(AdOrigin::CrossPromotion);
    // The shown callback brings no placement, so the one stored by the latest ShowRewarded is
    // used.
    OnVideoDisplayEvent(lastPlacement);
}

// The ad is taken by value so that it survives the wait for the end of the frame. An ad that is
// gone or grants no reward counts as canceled. The used ad is destroyed only if it is still the
// current one, then a new one is loaded.
engine::Routine RewardedMechanism::OnCpRewardedHidden(std::shared_ptr<IAd> ad) {
    co_await engine::EndOfFrame{};
    const auto* rewarded = dynamic_cast<const Mirelo::CrossPromo::IRewardedAd*>(ad.get());
    if (rewarded && rewarded->GrantReward()) {
        OnVideoSuccessEvent();
    } else {
        OnVideoCanceledEvent();
    }
    if (ad == cpRewarded) DestroyCpRewarded();
    LoadCpRewarded();
}

engine::Routine RewardedMechanism::OnCpRewardedFail(std::shared_ptr<IAd> ad) {
    co_await engine::EndOfFrame{};
    OnVideoFailEvent(lastPlacement);
    if (ad == cpRewarded) DestroyCpRewarded();
    LoadCpRewarded();
}

// ---- Readiness and show -------------------------------------------------------------------------

bool RewardedMechanism::IsRewardedReady(const std::string& placement, bool withCP) {
    IAdsProvider* provider = Provider();
    if (provider && provider->IsVideoAvailable(placement)) return true;
    if (!cpRewarded) LoadCpRewarded();
    // The first-video rule runs even when no video is loaded: it may open the way for later.
    return IsCpFirstAllowed() && (withCP || cpAvailabilityCheck) && cpRewarded != nullptr;
}

// Callers must have checked that cpRewarded is set. Resetting the counter restarts the interval
// after a fallback show too.
void RewardedMechanism::ShowCp() {
    normalAdsCounter = 0;
    // Hold the ad over its own show: a synchronous failure report must not free it mid-call.
    std::shared_ptr<IAd> ad = cpRewarded;
    ad->Show();
}

void RewardedMechanism::ShowRewarded(const std::string& placement) {
    lastPlacement = placement;
    // With an interval of 3, two mediated shows bring the counter to 2, so the third request tries
    // cross-promotion first. With 1, every request does. If no ad can be shown, the counter is
    // kept and the next request tries again.
    if (cpRewardedInterval > 0 && normalAdsCounter + 1 >= cpRewardedInterval) {
        if (!cpRewarded) LoadCpRewarded();
        if (cpRewarded && CapAllows() && IsCpFirstAllowed()) {
            cpRewardedCounter += 1;
            ShowCp();
            return;
        }
    }
    IAdsProvider* provider = Provider();
    if (provider && provider->IsVideoAvailable(placement)) {
        firstNonCPFired = true;
        normalAdsCounter += 1;
        provider->ShowVideo(placement);
        return;
    }
    // Reached when mediation has no video. This path also accepts an interval of 0, and unlike the
    // scheduled one it leaves cpRewardedCounter unchanged.
    if (cpRewardedInterval >= 0) {
        if (!cpRewarded) LoadCpRewarded();
        if (cpRewarded && CapAllows() && IsCpFirstAllowed()) {
            ShowCp();
            return;
        }
    }
    StartRoutine(FailAtEndOfFrame(placement));
}

// The placement is copied because the caller's string may be gone when the routine resumes.
// Waiting lets ShowRewarded return before the failure is reported.
engine::Routine RewardedMechanism::FailAtEndOfFrame(std::string placement) {
    co_await engine::EndOfFrame{};
    OnVideoFailEvent(placement);
}

bool RewardedMechanism::IsRewardedShowed() {
    IAdsProvider* provider = Provider();
    // Answers for the mediated adapter alone; a cross-promotion video on screen does not make this
    // true.
    return provider && provider->IsVideoShowed();
}

}  // namespace Vandrel::Lumbra
