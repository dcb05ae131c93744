/*
 * Holds the ad decisions and the static slots that carry a caller's callback from its request to
 * the SDK event that answers it. The show calls store the callback and ask the SDK; the handlers
 * bound in SetupPMEvents move it out again, call it and announce the start or end of the ad.
 * SetupPMEvents therefore has to run before a show call can get its answer from the SDK.
 * Interstitials also pass a pacing check fed by a saved seconds value and a request count in
 * memory. Availability polls and late remote values run on delayed calls that look their state up
 * again when they fire.
 */
#include "services/AdManager.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/routines/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/runtime/AdPolicyHooks.h"
#include "framework/runtime/CInvoker.h"
#include "framework/ui/UICountdown.h"
#include "publisher/sdk/LBSDK.h"
#include "services/RemoteConfigManager.h"
#include "services/SDKManager.h"

namespace Tavik::Ads {

using Tavik::Core::CInvoker;
using TavikRemoteConfig::RemoteConfigManager;
using Vandrel::Lumbra::LBSDK;

namespace {

// Remote keys are built into kept buffers, so the per-frame checks allocate nothing once the
// buffers have grown to the longest key.
std::string& KeyBuffer() {
    static std::string buffer;
    return buffer;
}

// Only the placement is lowered, the prefix stays as written: "rewarded_disabled_" with "Shop_RV"
// gives "rewarded_disabled_shop_rv". The result refers to the one shared buffer and the next call
// overwrites it, so use it at once and never hold two keys together. The cast to unsigned char is
// needed because tolower is undefined for negative char values.
const std::string& KeyFor(std::string_view prefix, std::string_view placement) {
    std::string& key = KeyBuffer();
    key.assign(prefix);
    for (char c : placement) key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return key;
}

// With a suffix the result lives in a static buffer until the next such call; without one it is
// the caller's own string, so its lifetime is that of the argument.
const std::string& PlacementWithSuffix(const std::string& placement, const std::string& suffix) {
    if (suffix.empty()) return placement;
    static std::string buffer;
    buffer.assign(placement);
    buffer.append(suffix);
    return buffer;
}

// Takes only the value of the returned pair. The found flag is dropped here; ReadResetSwitches
// reads the pair itself because it has to retry on a missing key.
bool RemoteBool(const std::string& key, bool defaultValue) { return RemoteConfigManager::GetParameter(key, defaultValue).second; }

std::int32_t RemoteInt(const std::string& key, std::int32_t defaultValue) {
    return RemoteConfigManager::GetParameter(key, defaultValue).second;
}

// The last no-fill report per placement, on the real-time clock.
std::map<std::string, float, std::less<>>& LastNoFillReport() {
    static std::map<std::string, float, std::less<>> reports;
    return reports;
}

std::vector<engine::Subscription>& SdkSubscriptions() {
    static std::vector<engine::Subscription> subscriptions;
    return subscriptions;
}

// Shared by the delayed banner routine, its one-shot handler and ResetForNewRun, so each of them
// can remove the same pending subscription.
engine::Subscription& BannerReadySubscription() {
    static engine::Subscription subscription;
    return subscription;
}

const std::string kVideoActive = "video_active";
const std::string kCheckNoFill = "check_no_fill";
const std::string kCheckNoFillOnce = "check_no_fill_once_per_variant";
const std::string kInterstitialsActive = "INTERSTITIALS_ACTIVE";
const std::string kIntervalDependency = "INTERSTITIAL_AD_INTERVAL_DEPENDENCY";
const std::string kTimeInterval = "INTERSTITIAL_AD_TIME_INTERVAL";
const std::string kFrequencyInterval = "INTERSTITIAL_AD_FREQUENCY_INTERVAL";
const std::string kBannersActive = "BANNERS_ACTIVE";
const std::string kResetInterval = "RESET_INTERSTITIAL_INTERVAL";
const std::string kResetQueue = "RV_RESET_INT_QUEUE";

}  // namespace

// ---- 1. Stored settings -------------------------------------------------------------------------

std::int32_t AdManager::timeFromLastInterstitial() {
    return engine::PreferenceStore::Current().GetInt(kTimeSinceLastInterstitialKey, 0);
}

void AdManager::SetTimeFromLastInterstitial(std::int32_t seconds) {
    engine::PreferenceStore::Current().SetInt(kTimeSinceLastInterstitialKey, seconds);
}

// Only a stored 1 turns ads off; a missing entry reads as 0 and leaves them on.
bool AdManager::adsDisabled() { return engine::PreferenceStore::Current().GetInt(kAdsDisabledKey, 0) == 1; }

void AdManager::SetAdsDisabled(std::int32_t value) { engine::PreferenceStore::Current().SetInt(kAdsDisabledKey, value); }

// ---- 2. Rewarded videos -------------------------------------------------------------------------

bool AdManager::ReportNoFill(const std::string& placement) {
    // A screen may ask every frame; the report (an analytics event after a connectivity probe)
    // goes out at most once per second per placement.
    const float now = engine::Time::realtimeSinceStartup();
    auto& reports = LastNoFillReport();
    auto it = reports.find(placement);
    // A dropped ask does not move the stored time, so constant asking still reports about once a
    // second: after a report at 10.0, an ask at 10.5 is dropped and one at 11.0 goes out.
    if (it != reports.end() && now - it->second < kNoFillReportInterval) return false;
    if (it == reports.end()) {
        reports.emplace(placement, now);
    } else {
        it->second = now;
    }
    LBSDK::TrackNoRewardedVideo(KeyFor("", placement));
    return true;
}

// More than a query: a video that is not ready can send a no-fill report and change
// isPlacementShown. The review mode and remote switches come first, so a placement that is
// switched off is never reported as unfilled.
bool AdManager::IsRewardedAvailable(AdVariantReference& variant, const std::string& suffix) {
    const std::string& placement = variant.placement();
    if (Tavik::Core::SDKManager::reviewMode) return false;
    if (!RemoteBool(kVideoActive, true)) return false;
    if (RemoteBool(KeyFor("rewarded_disabled_", placement), false)) return false;

    // The suffix counts only for the SDK's readiness; the disable switch, the once-only flag and
    // the report all use the bare placement.
    const bool ready = LBSDK::IsRewardedReady(PlacementWithSuffix(placement, suffix), true);
    if (!RemoteBool(kCheckNoFill, true)) return ready;
    // In this mode the flag lets one no-fill through per dry spell, and a ready video arms it
    // again. For the answers not ready, not ready, ready, not ready, ReportNoFill is called on the
    // first and the fourth. The limit of one report per second inside it still applies.
    if (RemoteBool(kCheckNoFillOnce, false)) {
        auto it = isPlacementShown.find(placement);
        if (ready) {
            if (it != isPlacementShown.end()) it->second = false;
            return true;
        }
        if (it != isPlacementShown.end() && it->second) return false;
        if (it == isPlacementShown.end()) {
            isPlacementShown.emplace(placement, true);
        } else {
            it->second = true;
        }
        ReportNoFill(placement);
        return false;
    }
    if (ready) return true;
    ReportNoFill(placement);
    return false;
}

void AdManager::ShowRewarded(AdVariantReference& variant, std::function<void(bool)> callback, const std::string& suffix,
                             std::function<void()> videoStartCallback) {
    // A request still waiting for its outcome is answered now, so its screen never waits for
    // ever; its start callback goes with it.
    if (auto previous = std::move(videoCallback)) {
        // A moved-from std::function has an unspecified value, so the slots are emptied by hand,
        // and before the callback runs.
        videoCallback = nullptr;
        videoStartedCallback = nullptr;
        previous(false);
    }
    videoCallback = std::move(callback);
    videoStartedCallback = std::move(videoStartCallback);
    if (IsRewardedAvailable(variant, "")) {
        LBSDK::ShowRewarded(variant.placement() + suffix);
        return;
    }
    // Answered at once: nothing stays pending for a later SDK event to call a second time.
    auto result = std::move(videoCallback);
    // A refused request runs both callbacks, the result first, so the start callback alone does
    // not prove that a video opened.
    auto started = std::move(videoStartedCallback);
    videoCallback = nullptr;
    videoStartedCallback = nullptr;
    if (result) result(false);
    if (started) started();
}

// Polls once a second until a video is available for the owner, then calls back once. While an
// owner has an entry, a further request for it is ignored together with its callback. A null owner
// skips that test, and its entry is dropped in the first round. The rounds carry the id instead of
// an iterator because the vector may grow or shrink between them.
void AdManager::FetchRV(engine::SceneObject* owner, AdVariantReference& adVariant, std::function<void()> callback) {
    for (const RVFetch& fetch : activeRvFetches) {
        if (fetch.owner.Get() == owner && owner != nullptr) return;
    }
    const std::uint64_t id = nextFetchId_++;
    activeRvFetches.push_back(RVFetch{engine::Ref<engine::SceneObject>(owner), adVariant, std::move(callback), id});
    FetchRound(id);
}

void AdManager::FetchRound(std::uint64_t id) {
    auto it = std::find_if(activeRvFetches.begin(), activeRvFetches.end(), [id](const RVFetch& f) { return f.id == id; });
    // An entry that is gone ends the chain here, so clearing the list is enough to stop a poll
    // without cancelling its delayed call.
    if (it == activeRvFetches.end()) return;
    if (!it->owner) {
        engine::Debug::Log("owner is null");
        activeRvFetches.erase(it);
        return;
    }
    if (IsRewardedAvailable(it->adVariant, "")) {
        // The callback runs from a copy because it may change activeRvFetches, which would
        // invalidate the iterator; after it only the id is used. The entry is still listed while
        // it runs, so a FetchRV for the same owner from inside the callback is ignored.
        std::function<void()> callback = it->callback;
        if (callback) callback();
        CInvoker::InvokeDelayed([id] { DropFetch(id); }, 0.0f);
        return;
    }
    CInvoker::InvokeDelayed([id] { FetchRound(id); }, 1.0f);
}

void AdManager::DropFetch(std::uint64_t id) {
    std::erase_if(activeRvFetches, [id](const RVFetch& f) { return f.id == id; });
}

// ---- 3. Interstitials ---------------------------------------------------------------------------

bool AdManager::IsInterstitialAvailable(AdVariantReference& variant, const std::string& /*suffix*/) {
    using Tavik::Core::SDKManager;
    const std::string& placement = variant.placement();
    if (SDKManager::reviewMode) return false;
    // The floor itself passes: a game time of 89 is refused, 90 goes on to the next check.
    if (SDKManager::timeInGame() < kInterstitialGameTimeFloor) return false;
    // A running countdown already leads to an ad, so a second request is refused while it is on
    // screen.
    if (SDKManager* manager = SDKManager::instance.Get(); manager && manager->adUITimer && manager->adUITimer->isShowing()) {
        return false;
    }
    if (!RemoteBool(kInterstitialsActive, true)) return false;
    if (RemoteBool(KeyFor("interstitials_disabled_", placement), false)) return false;
    if (adsDisabled()) return false;

    // With dependency 1 both thresholds must be met; with another value one of them is enough, and
    // the defaults differ too. On the defaults 60 and 1, 45 seconds with a count of 3 is refused,
    // while 60 seconds with a count of 1 passes. On 3600 and 2, 45 seconds with a count of 2
    // passes, and so does 4000 seconds with a count of 0.
    const std::int32_t dependency = RemoteInt(kIntervalDependency, 1);
    const std::int32_t seconds = timeFromLastInterstitial();
    if (dependency == 1) {
        if (seconds < RemoteInt(kTimeInterval, 60) || interstitialCount < RemoteInt(kFrequencyInterval, 1)) return false;
    } else {
        if (seconds < RemoteInt(kTimeInterval, 3600) && interstitialCount < RemoteInt(kFrequencyInterval, 2)) return false;
    }
    return LBSDK::IsInterstitialReady(placement);
}

void AdManager::ShowInterstitial(AdVariantReference& variant, bool showCountdown, std::function<void()> callback) {
    interstitialAdCallback = std::move(callback);
    // Counted before the check, so a request counts itself and refused ones count as well. With a
    // frequency of 2 after a reset, the first request sees 1 and the second sees 2.
    interstitialCount += 1;
    if (!IsInterstitialAvailable(variant)) {
        // The slot is emptied before the call, so a callback that requests another interstitial
        // does not have its new callback wiped afterwards.
        auto close = std::move(interstitialAdCallback);
        interstitialAdCallback = nullptr;
        if (close) close();
        return;
    }
    const std::string placement = variant.placement();
    if (!showCountdown) {
        ShowInterstitialNow(placement);
        return;
    }
    Tavik::Core::SDKManager* manager = Tavik::Core::SDKManager::instance.Get();
    if (!manager || !manager->adUITimer) {
        engine::Debug::LogError("Tried to show UI Timer for ad but one has not been assigned to the SDKManager!");
        return;
    }
    // The lambda keeps its own copy of the placement, since the countdown ends after this call has
    // returned.
    manager->adUITimer->ShowCountdown(kCountdownSeconds, [placement] { ShowInterstitialNow(placement); });
}

// The caller's callback stays in its slot here; the close or fail handler takes it out.
void AdManager::ShowInterstitialNow(const std::string& placement) {
    engine::Debug::Log("Interstitial Show");
    LBSDK::ShowInterstitial(placement);
}

// The seconds are saved in the preferences and the count lives in memory only. With resetTime
// false the saved seconds stand and only the request count starts over.
void AdManager::ResetInterstitialTracking(bool resetTime) {
    engine::Debug::Log(std::string("Resetting Interstitial, time too? ") + (resetTime ? "True" : "False"));
    if (resetTime) SetTimeFromLastInterstitial(0);
    interstitialCount = 0;
}

// ---- 4. Banner ----------------------------------------------------------------------------------

void AdManager::ShowBanner() {
    if (Tavik::Core::SDKManager::reviewMode || banerIsActive) return;
    if (!RemoteBool(kBannersActive, true) || adsDisabled()) return;
    banerIsActive = true;
    LBSDK::ShowBanner();
}

void AdManager::HideBanner() {
    if (!banerIsActive) return;
    bannerHidden = true;
    LBSDK::HideBanner();
}

void AdManager::DelayedShowBanner(float waitTime) { engine::RoutineRunner::Start(DelayedShowBannerRoutine(waitTime), nullptr); }

// ShowBanner reads its remote switch with true as the default, so it waits for the remote values;
// otherwise a banner switched off remotely could still appear.
engine::Routine AdManager::DelayedShowBannerRoutine(float waitTime) {
    co_await engine::Seconds{waitTime};
    if (RemoteConfigManager::IsRemoteConfigReady()) {
        ShowBanner();
        co_return;
    }
    engine::Subscription& pending = BannerReadySubscription();
    // Removing the earlier subscription first keeps at most one handler pending, however many
    // delayed calls arrive before the values do.
    RemoteConfigManager::onRemoteConfigFetched.Remove(pending);
    pending = RemoteConfigManager::onRemoteConfigFetched.Add([] {
        // The handler removes itself, so a later fetch does not run it again.
        RemoteConfigManager::onRemoteConfigFetched.Remove(BannerReadySubscription());
        BannerReadySubscription() = {};
        ShowBanner();
    });
}

// ---- 5. SDK events and start-up -----------------------------------------------------------------

void AdManager::Init() { ReadResetSwitches(); }

// Stores what it gets on every pass and reads both keys again after 1 s while either is missing. A
// key that is never found keeps this going.
void AdManager::ReadResetSwitches() {
    auto [intervalFound, interval] = RemoteConfigManager::GetParameter(kResetInterval, false);
    auto [queueFound, queue] = RemoteConfigManager::GetParameter(kResetQueue, false);
    resetInterstitialInterval = interval;
    resetInterstitialQueue = queue;
    if (!intervalFound || !queueFound) CInvoker::InvokeDelayed([] { ReadResetSwitches(); }, 1.0f);
}

// The pacing is reset before the callback, so a callback that asks for an interstitial meets the
// new values. resetInterstitialQueue is passed as resetTime: false clears only the count, true the
// saved seconds too. isWatchingAd falls last, so the callback and the adFinished listeners run
// before it is cleared.
void AdManager::OnVideoSuccess() {
    if (resetInterstitialInterval) ResetInterstitialTracking(resetInterstitialQueue);
    auto callback = std::move(videoCallback);
    videoCallback = nullptr;
    if (callback) callback(true);
    adFinished.Invoke();
    isWatchingAd = false;
}

// Serves both cancel and fail. If the success handler has already emptied the slot, no second
// answer is given, but adFinished is still sent.
void AdManager::OnVideoEnded() {
    auto callback = std::move(videoCallback);
    videoCallback = nullptr;
    if (callback) callback(false);
    adFinished.Invoke();
    isWatchingAd = false;
}

void AdManager::OnVideoDisplay() {
    // Moved out so that it runs once per request, even if the display event repeats.
    auto started = std::move(videoStartedCallback);
    videoStartedCallback = nullptr;
    if (started) started();
    ++rewardedShown;
    adStarted.Invoke();
    isWatchingAd = true;
}

void AdManager::OnInterstitialDisplay() {
    ++interstitialsShown;
    adStarted.Invoke();
    isWatchingAd = true;
}

void AdManager::OnInterstitialClose() {
    adFinished.Invoke();
    isWatchingAd = false;
    // Runs before the caller's callback, so a request made from that callback is measured from
    // this ad.
    ResetInterstitialTracking(true);
    auto close = std::move(interstitialAdCallback);
    interstitialAdCallback = nullptr;
    if (close) close();
}

// Unlike a close, a failure leaves the seconds and the count alone, because no ad used up the
// interval; the next request can pass the pacing check straight away.
void AdManager::OnInterstitialFail() {
    adFinished.Invoke();
    isWatchingAd = false;
    auto close = std::move(interstitialAdCallback);
    interstitialAdCallback = nullptr;
    if (close) close();
}

void AdManager::SetupPMEvents() {
    // Bound once: a second call replaces the first binding instead of doubling every event.
    UnbindSdkEvents();
    auto& subscriptions = SdkSubscriptions();
    // UnbindSdkEvents removes these by index, so the order here and the indices there must change
    // together.
    subscriptions = {
        LBSDK::VideoSuccessEvent.Add([] { OnVideoSuccess(); }),
        LBSDK::VideoCancelEvent.Add([] { OnVideoEnded(); }),
        LBSDK::VideoFailEvent.Add([] { OnVideoEnded(); }),
        LBSDK::VideoDisplayEvent.Add([] { OnVideoDisplay(); }),
        LBSDK::InterstitialDisplayEvent.Add([] { OnInterstitialDisplay(); }),
        LBSDK::InterstitialCloseEvent.Add([] { OnInterstitialClose(); }),
        LBSDK::InterstitialFailEvent.Add([] { OnInterstitialFail(); }),
    };
    // Rewarded requests made through the framework hooks go through the same checks and slots as
    // direct calls.
    Tavik::Core::AdPolicyHooks::isRewardedAvailable = [](AdVariantReference& variant, const std::string& suffix) {
        return IsRewardedAvailable(variant, suffix);
    };
    Tavik::Core::AdPolicyHooks::showRewarded = [](AdVariantReference& variant, std::function<void(bool)> callback,
                                                  const std::string& suffix, std::function<void()> started) {
        ShowRewarded(variant, std::move(callback), suffix, std::move(started));
    };
    Tavik::Core::AdPolicyHooks::fetchRV = [](engine::SceneObject* owner, AdVariantReference& variant,
                                             std::function<void()> callback) {
        FetchRV(owner, variant, std::move(callback));
    };
}

void AdManager::UnbindSdkEvents() {
    auto& subscriptions = SdkSubscriptions();
    // Before the first binding the list is empty and must not be indexed. If an event is added,
    // this count must grow with it, or the list is cleared while the handlers stay bound.
    if (subscriptions.size() == 7) {
        LBSDK::VideoSuccessEvent.Remove(subscriptions[0]);
        LBSDK::VideoCancelEvent.Remove(subscriptions[1]);
        LBSDK::VideoFailEvent.Remove(subscriptions[2]);
        LBSDK::VideoDisplayEvent.Remove(subscriptions[3]);
        LBSDK::InterstitialDisplayEvent.Remove(subscriptions[4]);
        LBSDK::InterstitialCloseEvent.Remove(subscriptions[5]);
        LBSDK::InterstitialFailEvent.Remove(subscriptions[6]);
    }
    subscriptions.clear();
}

void AdManager::ResetForNewRun() {
    UnbindSdkEvents();
    RemoteConfigManager::onRemoteConfigFetched.Remove(BannerReadySubscription());
    BannerReadySubscription() = {};
    Tavik::Core::AdPolicyHooks::isRewardedAvailable = nullptr;
    Tavik::Core::AdPolicyHooks::showRewarded = nullptr;
    Tavik::Core::AdPolicyHooks::fetchRV = nullptr;
    interstitialCount = 0;
    resetInterstitialInterval = false;
    resetInterstitialQueue = false;
    isWatchingAd = false;
    banerIsActive = false;
    // Pending callbacks are dropped without being called.
    videoCallback = nullptr;
    videoStartedCallback = nullptr;
    interstitialAdCallback = nullptr;
    isPlacementShown.clear();
    // nextFetchId_ is deliberately not among the values reset: a delayed round from before the
    // reset carries an old id and cannot match a new entry.
    activeRvFetches.clear();
    LastNoFillReport().clear();
    interstitialsShown = 0;
    rewardedShown = 0;
    bannerHidden = false;
}

}  // namespace Tavik::Ads
