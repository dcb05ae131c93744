#pragma once
// RewardedMechanism: decides for every rewarded-video request whether the video comes from the
// mediation adapter or is one of the publisher's cross-promotion rewarded ads, and turns both
// kinds of outcome into one set of events.
//
// Rules (shared with InterstitialMechanism):
//   - interleave: with an interval n > 0, n - 1 mediated videos, then a cross-promotion one;
//   - cap: at most cpRewardedMaxNumber interleaved cross-promotion videos a run (< 0: no cap);
//   - first video: cross promotion waits until mediation showed a video, or the remote
//     pre-fill delay passed since the adapter was attached, or "CpRewardedPossibleFirst";
//   - fallback: with an interval >= 0 a cross-promotion video stands in when mediation has
//     none (not counted against the cap's counter, but refused once the cap is reached);
//   - a request that nothing can serve fails at the end of the frame, never inside the call.
// Main thread only.

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "publisher/crosspromo/CrossPromoContracts.h"
#include "publisher/sdk/AdMechanisms.h"
#include "publisher/sdk/CrossPromoAds.h"

namespace Vandrel::Lumbra {

class RewardedMechanism : public engine::Component, public IRewardedMechanism {
public:
    void Initialize() override;
    void SetAdsProvider(IAdsProvider* provider) override;
    bool IsRewardedReady(const std::string& placement, bool withCP) override;
    void ShowRewarded(const std::string& placement) override;
    bool IsRewardedShowed() override;
    void OnDestroyed() override;

    // Reads the remote keys, then requests a cross-promotion video when allowed and none is held.
    void GetConfiguration();
    bool IsCpRewardedReady();
    bool IsCpRewardedAllowed();
    void DeinitializeCrossPromo() { DestroyCpRewarded(); }

    int normalAdsCounter = 0;
    int cpRewardedInterval = 0;
    std::shared_ptr<Mirelo::CrossPromo::IAd> cpRewarded;
    int cpRewardedCounter = 0;
    int cpRewardedMaxNumber = -1;
    bool cpAvailabilityCheck = true;
    std::string lastPlacement;
    bool firstNonCPFired = false;
    float cpPreFillDelay = -1.0f;
    // Seconds since start-up when the adapter was attached; -1 before.
    float mediationStartTime = -1.0f;
    bool cpDelayIsOn = false;

protected:
    virtual void OnVideoCachedSuccessfulEvent() { VideoCachedSuccessfulEvent.Invoke(); }
    virtual void OnVideoDisplayEvent(const std::string& placement) { VideoDisplayEvent.Invoke(placement); }
    virtual void OnVideoSuccessEvent() { VideoSuccessEvent.Invoke(); }
    virtual void OnVideoFailEvent(const std::string& placement) { VideoFailEvent.Invoke(placement); }
    virtual void OnVideoCanceledEvent() { VideoCanceledEvent.Invoke(); }
    virtual void OnVideoClickEvent() { VideoClickEvent.Invoke(); }

private:
    bool IsCpFirstAllowed();
    bool CapAllows() const { return cpRewardedMaxNumber < 0 || cpRewardedCounter < cpRewardedMaxNumber; }
    void LoadCpRewarded();
    void DestroyCpRewarded();
    void ShowCp();
    engine::Routine FailAtEndOfFrame(std::string placement);
    // The loaded cross-promotion video's outcomes; a close and a failure are reported at the
    // end of the frame, and the next video is asked for at once.
    void OnCpRewardedShown();
    engine::Routine OnCpRewardedHidden(std::shared_ptr<Mirelo::CrossPromo::IAd> ad);
    engine::Routine OnCpRewardedFail(std::shared_ptr<Mirelo::CrossPromo::IAd> ad);
    void Unbind();
    IAdsProvider* Provider() const { return providerAlive_ ? provider_ : nullptr; }

    IAdsProvider* provider_ = nullptr;
    engine::ObjectRef providerAlive_;
    AdSubscriptions cpSubscriptions_;
    engine::Subscription cached_, display_, success_, fail_, canceled_, click_;
    engine::Subscription remoteLoaded_, coreStopping_;
};

}  // namespace Vandrel::Lumbra
