/*
 * Passes the revenue of watched ads to the rewards API. OnCreate subscribes to one mediation event
 * per ad format, and the three handlers differ only in the log prefix they give to Report. Report
 * logs the impression and hands on its revenue, on the main thread in either case.
 */
#include "rewards/AdRevenueListener.h"

#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "engine/types/Types.h"
// The rewards listen to the mediation SDK's impression events themselves, below the SDK facade.
#include "platform/Platform.h"
#include "rewards/SatsAPI.h"

ENGINE_REGISTER(BitCoinSDK::AdRevenueListener, engine::Component);

namespace BitCoinSDK {

void AdRevenueListener::OnCreate() {
    platform::LocalMediationSdk& sdk = platform::Platform::Current().mediation();
    interstitial_ = sdk.InterstitialShowSucceeded.Add(
        this, [this](const platform::MediationAdInfo& info) { OnInterstitialWatched(info); });
    rewarded_ = sdk.RewardedRewarded.Add(this, [this](const std::string& placement, const std::string&,
                                                      const platform::MediationAdInfo& info) {
        OnRewardedWatched(placement, info);
    });
    banner_ = sdk.BannerScreenPresented.Add(this, [this](const platform::MediationAdInfo& info) { OnBannerWatched(info); });
}

void AdRevenueListener::OnDestroyed() {
    platform::LocalMediationSdk& sdk = platform::Platform::Current().mediation();
    // The handlers hold this, so they must be gone before the component is.
    sdk.InterstitialShowSucceeded.Remove(interstitial_);
    sdk.RewardedRewarded.Remove(rewarded_);
    sdk.BannerScreenPresented.Remove(banner_);
}

void AdRevenueListener::Report(const char* logPrefix, const platform::MediationAdInfo& adInfo) {
    const std::string line = std::string(logPrefix) + adInfo.ToString();
    // Text and revenue are copied because a posted report can run after adInfo is gone.
    const std::optional<double> revenue = adInfo.revenue;
    auto report = [line, revenue] {
        engine::Debug::Log(line);
        // An impression without a revenue is only logged, while a revenue of 0 is still passed on.
        if (revenue) SatsAPI::WatchedAd(*revenue);
    };
    // On the main thread the report runs before this call returns; from another thread it is
    // queued and runs later.
    if (engine::MainThread::IsCurrent()) {
        report();
    } else {
        engine::MainThread::Post(report);
    }
}

void AdRevenueListener::OnInterstitialWatched(const platform::MediationAdInfo& adInfo) {
    Report("Tracked Intestitial Revenue: \n", adInfo);
}

void AdRevenueListener::OnRewardedWatched(const std::string&, const platform::MediationAdInfo& adInfo) {
    Report("Tracked Rewarded Revenue: \n", adInfo);
}

void AdRevenueListener::OnBannerWatched(const platform::MediationAdInfo& adInfo) {
    Report("Tracked Banner Revenue: \n", adInfo);
}

}  // namespace BitCoinSDK
