#pragma once
// AdImpressionTracker: adds up the ad revenue of the install's impressions and reports
// milestones of that lifetime revenue, once per milestone: to analytics
// ("ad_revenue_over_0_1", ...), to attribution for chosen ad sources, and to the social-network
// SDK ("ad_revenue_0_10_usd", ...), which also gets a per-impression event and small purchase
// events up to the first dollar. The adapter feeds it one call per impression, on the main
// thread. Only the lifetime revenue persists ("LB_LIFETIME_REVENUE", invariant text); the
// floor positions are recomputed from it at every start.
//
// A stored lifetime revenue that does not parse is kept aside (under
// "LB_LIFETIME_REVENUE.unreadable") and logged before the run starts again from 0.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"

namespace Vandrel::Lumbra {

class AdImpressionTracker : public engine::Component {
public:
    static constexpr const char* LifetimeRevenueKey = "LB_LIFETIME_REVENUE";
    static constexpr int MaxFbEventFloor = 10;

    std::vector<double> revenueFloors{0, 0.1, 0.2, 0.3, 0.4, 0.5, 1, 2};
    int actualFloor = 0;
    std::vector<double> revenueAppsFlyerFloors{0, 0.3, 0.4, 0.5, 0.7, 1, 2};
    int actualAppsFlyerFloor = 0;
    std::set<std::string> appsFlyerWhitelist;
    std::set<std::string> appsFlyerBlacklist;
    std::set<std::string> facebookWhitelist;
    std::set<std::string> facebookBlacklist;
    std::vector<double> fbImpressionFloors{0,   0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1,
                                           1.5, 2,   2.5, 3,   3.5, 4,   4.5, 5,   10,  20,  50};
    int actualFbFloor = 0;
    double lifetimeRevenue = 0.0;

    virtual void Initialize();
    // Main thread. The mediation name is not used.
    virtual void TrackImpression(const std::string& adMediation, std::optional<double> revenue);

    // The core's start binds the remote-configuration events; its stop unbinds them.
    void OnCoreInitializationSucceeded();
    void OnCoreWillDeinitialize();
    void BindFirebaseRemoteConfigEvents();
    void GetConfiguration(const Mirelo::RemoteConfigValues& values);
    static void ReadWhitelist(std::set<std::string>& list, const std::string& key, const Mirelo::RemoteConfigValues& values);
    static bool IsWhitelisted(const std::string& source, const std::set<std::string>& whitelist,
                              const std::set<std::string>& blacklist);
    bool IsFbWhitelisted() const;
    bool IsAfWhitelisted() const;

    // Impressions tracked in this run (for status displays).
    std::int64_t impressions() const { return impressions_; }

    void OnDestroyed() override;

private:
    void GetLifetimeRevenue();
    void CalculateActualFloors();
    void CalculateActualFbFloor();
    void IncreaseLifetimeRevenue(std::optional<double> revenue);
    void TrackImpressionInFacebook();
    void SentImpressionToFacebook();
    void SentAdImpressionEventToFacebook(std::optional<double> revenue);
    void UnbindCoreIapEvents();
    static std::string AdSource();
    // The remote value of `key` when remote configuration is loaded, else "".
    static std::string RemoteValue(const std::string& key);

    std::int64_t impressions_ = 0;
    Mirelo::IFirebaseRemoteConfigService* boundRemoteConfig_ = nullptr;
    engine::Subscription remoteLoaded_, coreStarted_, coreStopping_;
};

}  // namespace Vandrel::Lumbra
