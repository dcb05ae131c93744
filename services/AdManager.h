#pragma once
// AdManager: the game's ad policy. Screens never talk to the SDK facade directly: they ask
// here whether a rewarded video is available, to show one with a result callback, to poll
// for availability on their behalf, and for interstitials; the policy decides from review
// mode, remote switches, the saved "no ads" flag and the interstitial pacing whether anything
// is shown at all. It turns the facade's ad events into adStarted and adFinished, which are
// the framework's AdActivity notifications (the timed boosters listen there).
//
// Sections:
//   1. State (counters, flags, pending callbacks, stored settings)
//   2. Rewarded videos
//   3. Interstitials
//   4. Banner
//   5. SDK events and start-up
//
// One pending callback per kind: a new request replaces the old one, and a rewarded callback
// that is replaced while its video is still pending is answered false first, so no caller is
// left waiting. No-fill reports of one placement are sent at most once per second, however
// often a screen asks. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "framework/data/AdVariant.h"
#include "framework/runtime/AdActivity.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace Tavik::Ads {

class AdManager {
public:
    // ---- 1. State -------------------------------------------------------------------------------

    static constexpr const char* kTimeSinceLastInterstitialKey = "ads.timeSinceLastInterstitial";
    static constexpr const char* kAdsDisabledKey = "adsDisabled";
    static constexpr float kInterstitialGameTimeFloor = 90.0f;
    static constexpr float kCountdownSeconds = 5.0f;
    static constexpr float kNoFillReportInterval = 1.0f;

    struct RVFetch {
        engine::Ref<engine::SceneObject> owner;
        AdVariantReference adVariant;
        std::function<void()> callback;
        std::uint64_t id = 0;
    };

    static inline std::int32_t interstitialCount = 0;
    static inline bool resetInterstitialInterval = false;
    static inline bool resetInterstitialQueue = false;
    static inline bool isWatchingAd = false;
    static inline bool banerIsActive = false;
    static inline std::function<void(bool)> videoCallback;
    static inline std::function<void()> videoStartedCallback;
    static inline std::function<void()> interstitialAdCallback;
    static inline engine::Event<>& adStarted = Tavik::Core::AdActivity::adStarted;
    static inline engine::Event<>& adFinished = Tavik::Core::AdActivity::adFinished;
    static inline std::map<std::string, bool, std::less<>> isPlacementShown;
    static inline std::vector<RVFetch> activeRvFetches;

    // Counted for the status line: ads that started showing in this run.
    static inline std::int32_t interstitialsShown = 0;
    static inline std::int32_t rewardedShown = 0;
    // Set when HideBanner took the banner down.
    static inline bool bannerHidden = false;

    static std::int32_t timeFromLastInterstitial();
    static void SetTimeFromLastInterstitial(std::int32_t seconds);
    static bool adsDisabled();
    static void SetAdsDisabled(std::int32_t value);

    // ---- 2. Rewarded videos ---------------------------------------------------------------------

    static bool IsRewardedAvailable(AdVariantReference& variant, const std::string& suffix);
    static void ShowRewarded(AdVariantReference& variant, std::function<void(bool)> callback, const std::string& suffix = "",
                             std::function<void()> videoStartCallback = nullptr);
    static void FetchRV(engine::SceneObject* owner, AdVariantReference& adVariant, std::function<void()> callback);

    // ---- 3. Interstitials -----------------------------------------------------------------------

    static void ShowInterstitial(AdVariantReference& variant, bool showCountdown = false,
                                 std::function<void()> callback = nullptr);
    static bool IsInterstitialAvailable(AdVariantReference& variant, const std::string& suffix = "");
    static void ResetInterstitialTracking(bool resetTime);

    // ---- 4. Banner ------------------------------------------------------------------------------

    static void ShowBanner();
    static void HideBanner();
    static void DelayedShowBanner(float waitTime);

    // ---- 5. SDK events and start-up -------------------------------------------------------------

    static void Init();
    // Binds the seven SDK events (once; a second call binds them anew) and installs the
    // framework's rewarded-video hooks.
    static void SetupPMEvents();

    // Everything back to its initial state, events unbound (a new run in the same process,
    // tests). The stored settings stay.
    static void ResetForNewRun();

private:
    static void ReadResetSwitches();
    static void UnbindSdkEvents();
    static void FetchRound(std::uint64_t id);
    static void DropFetch(std::uint64_t id);
    static void ShowInterstitialNow(const std::string& placement);
    static bool ReportNoFill(const std::string& placement);
    static engine::Routine DelayedShowBannerRoutine(float waitTime);

    static void OnVideoSuccess();
    static void OnVideoEnded();
    static void OnVideoDisplay();
    static void OnInterstitialDisplay();
    static void OnInterstitialClose();
    static void OnInterstitialFail();

    static inline std::uint64_t nextFetchId_ = 1;
};

}  // namespace Tavik::Ads
