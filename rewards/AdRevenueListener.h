#pragma once
// AdRevenueListener: reports the revenue of every shown interstitial, rewarded video and
// banner to the reward backend (SatsAPI::WatchedAd), listening to the ad-mediation SDK's own
// impression events. An impression without a revenue value is not reported. The SDK may call
// from another thread; the report is always made on the main thread.

#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace platform {
struct MediationAdInfo;
}

namespace BitCoinSDK {

class AdRevenueListener : public engine::Component {
public:
    void OnInterstitialWatched(const platform::MediationAdInfo& adInfo);
    void OnRewardedWatched(const std::string& placement, const platform::MediationAdInfo& adInfo);
    void OnBannerWatched(const platform::MediationAdInfo& adInfo);

    void OnCreate() override;
    void OnDestroyed() override;

private:
    void Report(const char* logPrefix, const platform::MediationAdInfo& adInfo);

    engine::Subscription interstitial_, rewarded_, banner_;
};

}  // namespace BitCoinSDK
