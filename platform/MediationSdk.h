#pragma once
// The ad-mediation SDK as the publisher's adapter uses it, and its local stand-in.
//
// Sections:
//   1. Data the SDK hands out (ad info, impression data, segment, recorded calls)
//   2. LocalMediationSdk: operations, callbacks, scripting
//
// The stand-in on this machine ("mediation" section of the settings):
//   - Init completes after initDelaySeconds (or never, with initCompletes false); rewarded
//     videos then load by themselves, interstitials and banners when asked;
//   - a load answers after the kind's latencySeconds, filled with the kind's fillRate (a seeded
//     draw), unless a test scripted the next results;
//   - a shown interstitial reports opened and show-succeeded, then closed after watchSeconds;
//     a shown rewarded video reports opened, then after watchSeconds the configured outcome:
//     "rewarded" (reward, then close; with rewardAfterClose the reward comes
//     rewardDelaySeconds after the close), "closed" (close without reward) or "failed";
//   - every shown ad and every displayed banner reports one impression with revenue on the
//     impressionThread ("worker" by default), the other callbacks on callbackThread ("main");
//   - every call is recorded in order with its arguments, the test suite and the integration
//     check included; the ad-quality companion and the ad networks' privacy calls too.
//
// Callbacks are SyncEvents: the adapter and the bitcoin rewards both listen, and the
// impression report is raised on a worker thread.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/serialization/Json.h"
#include "platform/CallbackDispatcher.h"

namespace platform {

// ---- 1. Data --------------------------------------------------------------------------------

struct MediationAdInfo {
    std::string adUnit;        // "interstitial", "rewarded_video", "banner"
    std::string adNetwork;
    std::string instanceName;
    std::string placement;
    std::optional<double> revenue;

    // A readable one-line form, for logs.
    std::string ToString() const;
};

struct MediationImpressionData {
    std::optional<double> revenue;
    std::string adNetwork;
    std::string adUnit;
    std::string placement;
    std::string instanceName;
};

struct MediationSegment {
    int paying = 0;
    std::map<std::string, std::string> custom;
};

struct MediationCall {
    std::string name;
    std::string argument;  // "" when the call has none
};

// ---- 2. LocalMediationSdk -------------------------------------------------------------------

enum class RewardedOutcome { Rewarded, Closed, Failed };

class LocalMediationSdk final : public std::enable_shared_from_this<LocalMediationSdk> {
public:
    // The version text of the SDK's engine plug-in, as the attribution data reports it.
    static constexpr const char* PluginVersion = "7.9.0-local";

    LocalMediationSdk(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings);

    // Lifecycle and settings (settings are meant to come before Init).
    void Init(std::string_view appKey);
    void OnApplicationPause(bool paused);
    void SetUserId(std::string_view userId);
    void SetSegment(const MediationSegment& segment);
    void SetConsent(bool consent);
    void SetMetaData(std::string_view key, std::string_view value);
    void ShouldTrackNetworkState(bool track);
    void SetClientSideCallbacks(bool on);

    // Interstitials.
    void LoadInterstitial();
    bool IsInterstitialReady() const;
    bool IsInterstitialPlacementCapped(std::string_view placement) const;
    void ShowInterstitial(std::string_view placement);
    // Rewarded videos (loaded by the SDK itself).
    bool IsRewardedVideoAvailable() const;
    bool IsRewardedVideoPlacementCapped(std::string_view placement) const;
    void ShowRewardedVideo(std::string_view placement);
    // Banner (adaptive, bottom of the screen).
    void LoadBanner();
    void DisplayBanner();
    void HideBanner();
    void DestroyBanner();
    // Tools.
    void ValidateIntegration();
    void LaunchTestSuite();

    // Companions: the ad-quality companion and the ad networks' privacy settings.
    void AdQualityStart(std::string_view appKey);
    void AdQualitySetUserConsent(bool consent);
    void SetNetworkPrivacy(std::string_view network, bool userConsent, bool doNotSell);
    void SetNetworkDataProcessingOptions(std::string_view network, const std::vector<std::string>& options, int country,
                                         int state);

    // Callbacks.
    engine::SyncEvent<> InitializationCompleted;
    engine::SyncEvent<const MediationImpressionData&> ImpressionDataReady;
    engine::SyncEvent<const std::string&> SegmentReceived;
    engine::SyncEvent<const MediationAdInfo&> InterstitialReady;
    engine::SyncEvent<const std::string&> InterstitialLoadFailed;
    engine::SyncEvent<const MediationAdInfo&> InterstitialOpened;
    engine::SyncEvent<const MediationAdInfo&> InterstitialShowSucceeded;
    engine::SyncEvent<const MediationAdInfo&> InterstitialClicked;
    engine::SyncEvent<const MediationAdInfo&> InterstitialClosed;
    engine::SyncEvent<const std::string&, const MediationAdInfo&> InterstitialShowFailed;
    engine::SyncEvent<const MediationAdInfo&> RewardedAvailable;
    engine::SyncEvent<> RewardedUnavailable;
    engine::SyncEvent<const MediationAdInfo&> RewardedOpened;
    // Placement, reward name, ad info.
    engine::SyncEvent<const std::string&, const std::string&, const MediationAdInfo&> RewardedRewarded;
    engine::SyncEvent<const MediationAdInfo&> RewardedClosed;
    engine::SyncEvent<const std::string&, const MediationAdInfo&> RewardedShowFailed;
    engine::SyncEvent<const MediationAdInfo&> RewardedClicked;
    engine::SyncEvent<const MediationAdInfo&> BannerLoaded;
    engine::SyncEvent<const std::string&> BannerLoadFailed;
    engine::SyncEvent<const MediationAdInfo&> BannerClicked;
    engine::SyncEvent<const MediationAdInfo&> BannerScreenPresented;

    // Scripting (tests, the host).
    void SetCallbackThread(CallbackThread thread);
    void SetImpressionThread(CallbackThread thread);
    void SetInitDelay(double seconds, bool completes = true);
    // The next load results of a kind, used before any random draw.
    void ScriptInterstitialLoads(std::vector<bool> filled);
    void ScriptBannerLoads(std::vector<bool> filled);
    void SetInterstitialFill(double fillRate, double latencySeconds);
    void SetRewardedFill(double fillRate, double latencySeconds);
    void SetBannerFill(double fillRate, double latencySeconds);
    void SetCapped(std::string_view placement, bool capped);
    // Makes a rewarded video available or not now (and reports it).
    void SetRewardedAvailable(bool available);
    void SetRewardedOutcome(RewardedOutcome outcome, bool rewardAfterClose = false, double rewardDelaySeconds = 0.3);
    void SetWatchSeconds(double seconds);
    void SetRevenue(double interstitial, double rewarded, double banner);
    // Reports one impression now, on `thread`.
    void EmitImpression(const MediationImpressionData& data, CallbackThread thread);

    // What was recorded.
    std::vector<MediationCall> Calls() const;
    std::size_t CountCalls(std::string_view name) const;
    void ClearCalls();
    bool isInitialized() const;
    bool isBannerDisplayed() const;
    bool consent() const;
    std::string userId() const;
    std::map<std::string, std::string> metaData() const;
    MediationSegment segment() const;

private:
    void Record(std::string name, std::string argument = "");
    // Runs `work` on the callback thread after `delay`, while the stand-in lives.
    void Answer(double delay, std::function<void(LocalMediationSdk&)> work, std::string origin);
    void AnswerOn(CallbackThread thread, double delay, std::function<void(LocalMediationSdk&)> work, std::string origin);
    bool DrawFill(std::deque<bool>* script, double LocalMediationSdk::*fillRate);
    void LoadRewarded();
    void ReportImpression(const MediationAdInfo& info);
    MediationAdInfo Info(std::string adUnit, std::string placement, double revenue) const;

    std::shared_ptr<CallbackDispatcher> dispatcher_;
    mutable std::mutex mutex_;
    CallbackThread callbackThread_ = CallbackThread::Main;
    CallbackThread impressionThread_ = CallbackThread::Worker;
    double initDelay_ = 1.0;
    bool initCompletes_ = true;
    double interstitialFill_ = 0.9, interstitialLatency_ = 1.0;
    double rewardedFill_ = 0.9, rewardedLatency_ = 2.0;
    double bannerFill_ = 1.0, bannerLatency_ = 1.0;
    double watchSeconds_ = 5.0;
    RewardedOutcome outcome_ = RewardedOutcome::Rewarded;
    bool rewardAfterClose_ = false;
    double rewardDelay_ = 0.3;
    double interstitialRevenue_ = 0.004, rewardedRevenue_ = 0.012, bannerRevenue_ = 0.0004;
    std::string network_ = "local_network";
    std::mt19937 random_;
    std::deque<bool> interstitialScript_;
    std::deque<bool> bannerScript_;
    std::set<std::string, std::less<>> capped_;

    bool initStarted_ = false;
    bool initialized_ = false;
    bool interstitialReady_ = false;
    bool interstitialLoading_ = false;
    bool rewardedAvailable_ = false;
    bool rewardedLoading_ = false;
    bool showing_ = false;
    bool bannerLoaded_ = false;
    bool bannerDisplayed_ = false;
    bool consent_ = false;
    std::string userId_;
    std::map<std::string, std::string> metaData_;
    MediationSegment segment_;
    std::vector<MediationCall> calls_;
};

}  // namespace platform
