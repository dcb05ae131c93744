/*
 * Imitates an ad mediation SDK: calls such as Init and LoadBanner are recorded, state changes
 * under one mutex, and results come back as events scheduled on the dispatcher. Loads are ignored
 * until the answer to Init has set initialized_. An ad then goes from load, through a scripted or
 * random fill, to shown; interstitials and rewarded videos share showing_, so only one of them
 * runs at a time. Events are raised with the mutex released, which lets a handler call straight
 * back into the SDK.
 */
#include "platform/MediationSdk.h"

#include <cstdio>
#include <utility>

#include "engine/log/Debug.h"
#include "platform/PlatformSettings.h"

namespace platform {

// ---- 1. Data --------------------------------------------------------------------------------

std::string MediationAdInfo::ToString() const {
    // The text stays "none" when there is no revenue, which keeps that case apart from a revenue
    // of zero, printed as "0.000000". A value of 0.0125 reads "0.012500".
    char revenueText[32] = "none";
    if (revenue) std::snprintf(revenueText, sizeof revenueText, "%.6f", *revenue);
    return "adUnit: " + adUnit + ", adNetwork: " + adNetwork + ", instanceName: " + instanceName +
           ", placement: " + placement + ", revenue: " + revenueText;
}

// ---- 2. LocalMediationSdk -------------------------------------------------------------------

namespace {

// The fallback's own name serves as the default text, so a missing key parses back to the
// fallback; text that does not parse ends there too.
CallbackThread ThreadSetting(const engine::JsonNode& section, std::string_view key, CallbackThread fallback) {
    auto parsed = ParseCallbackThread(PlatformSettings::Text(section, key, CallbackThreadName(fallback)));
    return parsed ? parsed.value() : fallback;
}

// Text other than "closed" and "failed", a misspelling included, counts as rewarded.
RewardedOutcome OutcomeSetting(const std::string& text) {
    if (text == "closed") return RewardedOutcome::Closed;
    if (text == "failed") return RewardedOutcome::Failed;
    return RewardedOutcome::Rewarded;
}

const char* BoolArgument(bool value) { return value ? "true" : "false"; }

}  // namespace

LocalMediationSdk::LocalMediationSdk(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings)
    : dispatcher_(std::move(dispatcher)) {
    // Most numbers below pass the member's current value as the default, so a key left out of the
    // settings keeps the member's initial value. The "interstitial", "rewarded" and "banner"
    // sections are nested inside "mediation".
    const engine::JsonNode section = PlatformSettings::Section(settings, "mediation");
    callbackThread_ = ThreadSetting(section, "callbackThread", CallbackThread::Main);
    // Impressions default to a worker thread while the other scheduled events default to the main
    // one, so listeners must expect both.
    impressionThread_ = ThreadSetting(section, "impressionThread", CallbackThread::Worker);
    initDelay_ = PlatformSettings::Number(section, "initDelaySeconds", initDelay_);
    initCompletes_ = PlatformSettings::Bool(section, "initCompletes", true);
    network_ = PlatformSettings::Text(section, "network", network_);
    // The seed makes runs repeatable: the same seed and the same order of draws give the same
    // fills.
    random_.seed(static_cast<std::uint32_t>(PlatformSettings::Number(section, "seed", 1)));
    const engine::JsonNode interstitial = PlatformSettings::Section(section, "interstitial");
    interstitialFill_ = PlatformSettings::Number(interstitial, "fillRate", interstitialFill_);
    interstitialLatency_ = PlatformSettings::Number(interstitial, "latencySeconds", interstitialLatency_);
    interstitialRevenue_ = PlatformSettings::Number(interstitial, "revenue", interstitialRevenue_);
    const engine::JsonNode rewarded = PlatformSettings::Section(section, "rewarded");
    rewardedFill_ = PlatformSettings::Number(rewarded, "fillRate", rewardedFill_);
    rewardedLatency_ = PlatformSettings::Number(rewarded, "latencySeconds", rewardedLatency_);
    rewardedRevenue_ = PlatformSettings::Number(rewarded, "revenue", rewardedRevenue_);
    outcome_ = OutcomeSetting(PlatformSettings::Text(rewarded, "outcome", "rewarded"));
    rewardAfterClose_ = PlatformSettings::Bool(rewarded, "rewardAfterClose", false);
    rewardDelay_ = PlatformSettings::Number(rewarded, "rewardDelaySeconds", rewardDelay_);
    const engine::JsonNode banner = PlatformSettings::Section(section, "banner");
    bannerFill_ = PlatformSettings::Number(banner, "fillRate", bannerFill_);
    bannerLatency_ = PlatformSettings::Number(banner, "latencySeconds", bannerLatency_);
    bannerRevenue_ = PlatformSettings::Number(banner, "revenue", bannerRevenue_);
    watchSeconds_ = PlatformSettings::Number(section, "watchSeconds", watchSeconds_);
}

// Takes the mutex itself, so callers must record before they lock, as the methods below do.
void LocalMediationSdk::Record(std::string name, std::string argument) {
    std::lock_guard lock(mutex_);
    calls_.push_back(MediationCall{std::move(name), std::move(argument)});
}

// The thread is copied under the lock and the lock released before scheduling. A later
// SetCallbackThread therefore affects new answers, not those already queued.
void LocalMediationSdk::Answer(double delay, std::function<void(LocalMediationSdk&)> work, std::string origin) {
    CallbackThread thread;
    {
        std::lock_guard lock(mutex_);
        thread = callbackThread_;
    }
    AnswerOn(thread, delay, std::move(work), std::move(origin));
}

void LocalMediationSdk::AnswerOn(CallbackThread thread, double delay, std::function<void(LocalMediationSdk&)> work,
                                 std::string origin) {
    // A queued answer holds only a weak reference: it does not keep the SDK alive, and is dropped
    // if the SDK is gone when it comes due. This needs the object to be owned by a shared_ptr;
    // otherwise the weak reference is empty and no answer arrives.
    std::weak_ptr<LocalMediationSdk> weak = weak_from_this();
    dispatcher_->Schedule(
        delay, thread,
        [weak, work = std::move(work)] {
            if (auto self = weak.lock()) work(*self);
        },
        "mediation stand-in: " + origin);
}

// A script entry wins over chance and is used up by one load. With {true, false} scripted, the
// first load fills, the second does not, and the third is drawn at random. The rate comes as a
// member pointer so that it is read under the lock.
bool LocalMediationSdk::DrawFill(std::deque<bool>* script, double LocalMediationSdk::*fillRate) {
    std::lock_guard lock(mutex_);
    if (script && !script->empty()) {
        bool filled = script->front();
        script->pop_front();
        return filled;
    }
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    // The draw lies in [0, 1), so a rate of 1 fills every time and a rate of 0 never does.
    return draw(random_) < this->*fillRate;
}

MediationAdInfo LocalMediationSdk::Info(std::string adUnit, std::string placement, double revenue) const {
    MediationAdInfo info;
    info.adUnit = std::move(adUnit);
    info.adNetwork = network_;
    // Reads info.adUnit because the parameter has already been moved from. Network "net" and unit
    // "banner" give "net_banner".
    info.instanceName = network_ + "_" + info.adUnit;
    info.placement = std::move(placement);
    info.revenue = revenue;
    return info;
}

// Uses impressionThread_ rather than callbackThread_, so an impression can reach its listener on a
// different thread from the opened event of the same ad.
void LocalMediationSdk::ReportImpression(const MediationAdInfo& info) {
    MediationImpressionData data{info.revenue, info.adNetwork, info.adUnit, info.placement, info.instanceName};
    CallbackThread thread;
    {
        std::lock_guard lock(mutex_);
        thread = impressionThread_;
    }
    EmitImpression(data, thread);
}

// Lifecycle and settings ------------------------------------------------------------------------

void LocalMediationSdk::Init(std::string_view appKey) {
    Record("Init", std::string(appKey));
    double delay;
    {
        std::lock_guard lock(mutex_);
        // A repeated Init is recorded but gets no second answer and no second completion event.
        if (initStarted_) return;
        initStarted_ = true;
        // initStarted_ is already set here, so an Init that is told not to complete stays that
        // way; a later Init returns at the check above.
        if (!initCompletes_) return;
        delay = initDelay_;
    }
    Answer(
        delay,
        [](LocalMediationSdk& sdk) {
            {
                std::lock_guard lock(sdk.mutex_);
                // The flag is set before the event so that a completion handler can load ads at
                // once.
                sdk.initialized_ = true;
            }
            sdk.InitializationCompleted.Invoke();
            // Rewarded videos load without being asked, whereas interstitials and banners wait for
            // their load calls.
            sdk.LoadRewarded();
        },
        "initialisation");
}

void LocalMediationSdk::OnApplicationPause(bool paused) { Record("OnApplicationPause", BoolArgument(paused)); }

void LocalMediationSdk::SetUserId(std::string_view userId) {
    Record("SetUserId", std::string(userId));
    std::lock_guard lock(mutex_);
    userId_ = std::string(userId);
}

void LocalMediationSdk::SetSegment(const MediationSegment& segment) {
    // Builds one text for both the record and the event, for example "paying=1;level=5" for a
    // single custom pair.
    std::string text = "paying=" + std::to_string(segment.paying);
    for (const auto& [name, value] : segment.custom) text += ";" + name + "=" + value;
    Record("SetSegment", text);
    {
        std::lock_guard lock(mutex_);
        segment_ = segment;
    }
    // Even with no delay the echo goes through the dispatcher, so SegmentReceived follows the
    // thread setting. The text is captured by value because it must outlive this call.
    Answer(0.0, [text](LocalMediationSdk& sdk) { sdk.SegmentReceived.Invoke(text); }, "segment");
}

void LocalMediationSdk::SetConsent(bool consent) {
    Record("SetConsent", BoolArgument(consent));
    std::lock_guard lock(mutex_);
    consent_ = consent;
}

void LocalMediationSdk::SetMetaData(std::string_view key, std::string_view value) {
    Record("SetMetaData", std::string(key) + "=" + std::string(value));
    std::lock_guard lock(mutex_);
    // A later value for the same key replaces the earlier one, while the call record keeps both.
    metaData_[std::string(key)] = std::string(value);
}

void LocalMediationSdk::ShouldTrackNetworkState(bool track) { Record("ShouldTrackNetworkState", BoolArgument(track)); }

void LocalMediationSdk::SetClientSideCallbacks(bool on) { Record("SetClientSideCallbacks", BoolArgument(on)); }

// Interstitials --------------------------------------------------------------------------------

void LocalMediationSdk::LoadInterstitial() {
    Record("LoadInterstitial");
    double delay;
    {
        std::lock_guard lock(mutex_);
        // A load before initialisation leaves only its record: no answer is scheduled and no
        // failure event follows.
        if (!initialized_) return;
        interstitialLoading_ = true;
        delay = interstitialLatency_;
    }
    // Every accepted call schedules its own answer with its own draw, and the answer that arrives
    // last decides whether an interstitial is ready.
    Answer(
        delay,
        [](LocalMediationSdk& sdk) {
            bool filled = sdk.DrawFill(&sdk.interstitialScript_, &LocalMediationSdk::interstitialFill_);
            {
                // Readiness is stored before the event, so a handler that calls ShowInterstitial
                // from InterstitialReady finds the ad.
                std::lock_guard lock(sdk.mutex_);
                sdk.interstitialLoading_ = false;
                sdk.interstitialReady_ = filled;
            }
            if (filled) {
                sdk.InterstitialReady.Invoke(sdk.Info("interstitial", "", sdk.interstitialRevenue_));
            } else {
                sdk.InterstitialLoadFailed.Invoke(std::string("No fill"));
            }
        },
        "interstitial load");
}

// Does not look at showing_, so it can be true while a rewarded video is running and a show would
// still fail.
bool LocalMediationSdk::IsInterstitialReady() const {
    std::lock_guard lock(mutex_);
    return initialized_ && interstitialReady_;
}

// Only reports the cap; the show methods do not consult it, so the caller has to ask first.
bool LocalMediationSdk::IsInterstitialPlacementCapped(std::string_view placement) const {
    std::lock_guard lock(mutex_);
    return capped_.find(placement) != capped_.end();
}

void LocalMediationSdk::ShowInterstitial(std::string_view placement) {
    Record("ShowInterstitial", std::string(placement));
    bool ready;
    double watch;
    {
        std::lock_guard lock(mutex_);
        // The check and the claim happen under one lock, so two threads cannot both take the same
        // ad. The ad is used up here, and another show needs a new load.
        ready = initialized_ && interstitialReady_ && !showing_;
        if (ready) {
            interstitialReady_ = false;
            showing_ = true;
        }
        watch = watchSeconds_;
    }
    MediationAdInfo info = Info("interstitial", std::string(placement), interstitialRevenue_);
    // A refused show leaves the flags alone, so an ad already running goes on undisturbed and
    // still closes at its own time.
    if (!ready) {
        Answer(0.0, [info](LocalMediationSdk& sdk) { sdk.InterstitialShowFailed.Invoke(std::string("No ads to show"), info); },
               "interstitial show failure");
        return;
    }
    Answer(
        0.0,
        [info](LocalMediationSdk& sdk) {
            sdk.InterstitialOpened.Invoke(info);
            sdk.InterstitialShowSucceeded.Invoke(info);
            sdk.ReportImpression(info);
        },
        "interstitial opened");
    // Both answers are scheduled now. With a watch time of 5 seconds the ad opens at 0 and closes
    // at 5, and other shows fail in between.
    Answer(
        watch,
        [info](LocalMediationSdk& sdk) {
            {
                std::lock_guard lock(sdk.mutex_);
                // Released before the closed event, so its handler can show the next ad right
                // away.
                sdk.showing_ = false;
            }
            sdk.InterstitialClosed.Invoke(info);
        },
        "interstitial closed");
}

// Rewarded videos ------------------------------------------------------------------------------

void LocalMediationSdk::LoadRewarded() {
    double delay;
    {
        std::lock_guard lock(mutex_);
        // Keeps at most one load pending and skips loading while a video is waiting, so repeated
        // calls from Init, close and retry do no harm.
        if (!initialized_ || rewardedAvailable_ || rewardedLoading_) return;
        rewardedLoading_ = true;
        delay = rewardedLatency_;
    }
    Answer(
        delay,
        [](LocalMediationSdk& sdk) {
            // Rewarded loads have no script, so the fill rate alone decides them.
            bool filled = sdk.DrawFill(nullptr, &LocalMediationSdk::rewardedFill_);
            {
                std::lock_guard lock(sdk.mutex_);
                // Must be cleared before the retry below, which would otherwise return at the
                // loading check.
                sdk.rewardedLoading_ = false;
                // A video a test made available meanwhile stays available.
                if (sdk.rewardedAvailable_) return;
                sdk.rewardedAvailable_ = filled;
            }
            if (filled) {
                sdk.RewardedAvailable.Invoke(sdk.Info("rewarded_video", "", sdk.rewardedRevenue_));
            } else {
                sdk.RewardedUnavailable.Invoke();
                // The SDK keeps trying by itself.
                sdk.LoadRewarded();
            }
        },
        "rewarded load");
}

bool LocalMediationSdk::IsRewardedVideoAvailable() const {
    std::lock_guard lock(mutex_);
    return initialized_ && rewardedAvailable_;
}

bool LocalMediationSdk::IsRewardedVideoPlacementCapped(std::string_view placement) const {
    // Both ad kinds share one set of capped placements, so SetCapped on a name affects both.
    return IsInterstitialPlacementCapped(placement);
}

void LocalMediationSdk::ShowRewardedVideo(std::string_view placement) {
    Record("ShowRewardedVideo", std::string(placement));
    bool ready;
    double watch, rewardDelay;
    RewardedOutcome outcome;
    bool rewardAfterClose;
    {
        std::lock_guard lock(mutex_);
        // Claims the video as ShowInterstitial does. The outcome and times are copied under the
        // same lock, so changing them during a show affects only later shows.
        ready = initialized_ && rewardedAvailable_ && !showing_;
        if (ready) {
            rewardedAvailable_ = false;
            showing_ = true;
        }
        watch = watchSeconds_;
        outcome = outcome_;
        rewardAfterClose = rewardAfterClose_;
        rewardDelay = rewardDelay_;
    }
    MediationAdInfo info = Info("rewarded_video", std::string(placement), rewardedRevenue_);
    if (!ready || outcome == RewardedOutcome::Failed) {
        // A scripted failure still uses up the video. showing_ has to be released here because no
        // close answer follows on this path.
        if (ready) {
            std::lock_guard lock(mutex_);
            showing_ = false;
        }
        Answer(0.0, [info](LocalMediationSdk& sdk) { sdk.RewardedShowFailed.Invoke(std::string("Show failed"), info); },
               "rewarded show failure");
        return;
    }
    Answer(
        0.0,
        [info](LocalMediationSdk& sdk) {
            sdk.RewardedOpened.Invoke(info);
            sdk.ReportImpression(info);
        },
        "rewarded opened");
    // The answers run after this call returns, when the caller's string_view may no longer be
    // valid, so they need their own copy.
    const std::string placementText(placement);
    auto reward = [info, placementText](LocalMediationSdk& sdk) {
        sdk.RewardedRewarded.Invoke(placementText, std::string("Coins"), info);
    };
    // Frees the screen, reports the close and then starts loading the next video, in that order.
    auto close = [info](LocalMediationSdk& sdk) {
        {
            std::lock_guard lock(sdk.mutex_);
            sdk.showing_ = false;
        }
        sdk.RewardedClosed.Invoke(info);
        sdk.LoadRewarded();
    };
    // The reward is queued either ahead of the close or after it. With a watch time of 5 and a
    // reward delay of 1, a normal reward and the close are both due at 5, while a late reward
    // comes at 6. The closed outcome queues no reward.
    if (outcome == RewardedOutcome::Rewarded && !rewardAfterClose) Answer(watch, reward, "rewarded reward");
    Answer(watch, close, "rewarded closed");
    if (outcome == RewardedOutcome::Rewarded && rewardAfterClose) Answer(watch + rewardDelay, reward, "late reward");
}

// Banner ---------------------------------------------------------------------------------------

void LocalMediationSdk::LoadBanner() {
    Record("LoadBanner", "SMART_BANNER,BOTTOM");
    double delay;
    {
        std::lock_guard lock(mutex_);
        if (!initialized_) return;
        delay = bannerLatency_;
    }
    Answer(
        delay,
        [](LocalMediationSdk& sdk) {
            // The scripted or drawn result replaces the earlier state below: a load without fill
            // also unloads and hides a banner that was showing.
            bool filled = sdk.DrawFill(&sdk.bannerScript_, &LocalMediationSdk::bannerFill_);
            MediationAdInfo info = sdk.Info("banner", "DefaultBanner", sdk.bannerRevenue_);
            {
                std::lock_guard lock(sdk.mutex_);
                sdk.bannerLoaded_ = filled;
                // A loaded banner shows by itself.
                sdk.bannerDisplayed_ = filled;
            }
            if (filled) {
                sdk.BannerLoaded.Invoke(info);
                sdk.BannerScreenPresented.Invoke(info);
                sdk.ReportImpression(info);
            } else {
                sdk.BannerLoadFailed.Invoke(std::string("No fill"));
            }
        },
        "banner load");
}

void LocalMediationSdk::DisplayBanner() {
    Record("DisplayBanner");
    bool presented = false;
    {
        std::lock_guard lock(mutex_);
        // Only a loaded and hidden banner is presented. Calling this for a banner already on
        // display adds a record but no second impression.
        if (bannerLoaded_ && !bannerDisplayed_) {
            bannerDisplayed_ = true;
            presented = true;
        }
    }
    if (presented) {
        MediationAdInfo info = Info("banner", "DefaultBanner", bannerRevenue_);
        // Bringing a hidden banner back reports a new impression, so one load can yield several.
        Answer(
            0.0,
            [info](LocalMediationSdk& sdk) {
                sdk.BannerScreenPresented.Invoke(info);
                sdk.ReportImpression(info);
            },
            "banner presented");
    }
}

void LocalMediationSdk::HideBanner() {
    Record("HideBanner");
    std::lock_guard lock(mutex_);
    // bannerLoaded_ stays set, so DisplayBanner can bring the banner back without a new load.
    bannerDisplayed_ = false;
}

void LocalMediationSdk::DestroyBanner() {
    Record("DestroyBanner");
    std::lock_guard lock(mutex_);
    // Unlike HideBanner this drops the load too, and DisplayBanner then does nothing until another
    // banner has loaded.
    bannerLoaded_ = false;
    bannerDisplayed_ = false;
}

void LocalMediationSdk::ValidateIntegration() {
    Record("ValidateIntegration");
    engine::Debug::Log("Mediation stand-in: integration check: every adapter present");
}

void LocalMediationSdk::LaunchTestSuite() {
    Record("LaunchTestSuite");
    engine::Debug::Log("Mediation stand-in: the test suite would open here");
}

void LocalMediationSdk::AdQualityStart(std::string_view appKey) { Record("AdQualityStart", std::string(appKey)); }

void LocalMediationSdk::AdQualitySetUserConsent(bool consent) { Record("AdQualitySetUserConsent", BoolArgument(consent)); }

void LocalMediationSdk::SetNetworkPrivacy(std::string_view network, bool userConsent, bool doNotSell) {
    // The record reads, for example, "net:consent=true,doNotSell=false".
    Record("SetNetworkPrivacy", std::string(network) + ":consent=" + BoolArgument(userConsent) +
                                    ",doNotSell=" + BoolArgument(doNotSell));
}

void LocalMediationSdk::SetNetworkDataProcessingOptions(std::string_view network, const std::vector<std::string>& options,
                                                        int country, int state) {
    std::string text = std::string(network) + ":[";
    // The comma goes before every option but the first: options "a" and "b" with country 1 and
    // state 2 give "net:[a,b],1,2", and an empty list gives "net:[],1,2".
    for (std::size_t i = 0; i < options.size(); ++i) text += (i ? "," : "") + options[i];
    text += "]," + std::to_string(country) + "," + std::to_string(state);
    Record("SetNetworkDataProcessingOptions", text);
}

// Scripting -----------------------------------------------------------------------------------

void LocalMediationSdk::SetCallbackThread(CallbackThread thread) {
    std::lock_guard lock(mutex_);
    callbackThread_ = thread;
}

void LocalMediationSdk::SetImpressionThread(CallbackThread thread) {
    std::lock_guard lock(mutex_);
    impressionThread_ = thread;
}

// Init reads both values once when it starts, so they must be set before it.
void LocalMediationSdk::SetInitDelay(double seconds, bool completes) {
    std::lock_guard lock(mutex_);
    initDelay_ = seconds;
    initCompletes_ = completes;
}

// Replaces whatever is left of the earlier script; an empty list returns loads to the random fill
// rate.
void LocalMediationSdk::ScriptInterstitialLoads(std::vector<bool> filled) {
    std::lock_guard lock(mutex_);
    interstitialScript_.assign(filled.begin(), filled.end());
}

void LocalMediationSdk::ScriptBannerLoads(std::vector<bool> filled) {
    std::lock_guard lock(mutex_);
    bannerScript_.assign(filled.begin(), filled.end());
}

// The two values apply at different moments: latency is read when a load is requested, the fill
// rate when its answer runs. A changed rate therefore still reaches a pending load, but a changed
// latency does not.
void LocalMediationSdk::SetInterstitialFill(double fillRate, double latencySeconds) {
    std::lock_guard lock(mutex_);
    interstitialFill_ = fillRate;
    interstitialLatency_ = latencySeconds;
}

void LocalMediationSdk::SetRewardedFill(double fillRate, double latencySeconds) {
    std::lock_guard lock(mutex_);
    rewardedFill_ = fillRate;
    rewardedLatency_ = latencySeconds;
}

void LocalMediationSdk::SetBannerFill(double fillRate, double latencySeconds) {
    std::lock_guard lock(mutex_);
    bannerFill_ = fillRate;
    bannerLatency_ = latencySeconds;
}

void LocalMediationSdk::SetCapped(std::string_view placement, bool capped) {
    std::lock_guard lock(mutex_);
    if (capped) {
        // The placement is found first and erased by iterator, and lifting a cap that was never
        // set changes nothing.
        capped_.insert(std::string(placement));
    } else if (auto it = capped_.find(placement); it != capped_.end()) {
        capped_.erase(it);
    }
}

// Raises the event directly on the calling thread, not through the dispatcher, and draws no fill.
// Before initialisation the flag is stored, but IsRewardedVideoAvailable still answers false.
// Setting it to false does not start a load.
void LocalMediationSdk::SetRewardedAvailable(bool available) {
    {
        std::lock_guard lock(mutex_);
        rewardedAvailable_ = available;
    }
    if (available) {
        RewardedAvailable.Invoke(Info("rewarded_video", "", rewardedRevenue_));
    } else {
        RewardedUnavailable.Invoke();
    }
}

// The delay counts from the close and matters only when the reward comes after it.
void LocalMediationSdk::SetRewardedOutcome(RewardedOutcome outcome, bool rewardAfterClose, double rewardDelaySeconds) {
    std::lock_guard lock(mutex_);
    outcome_ = outcome;
    rewardAfterClose_ = rewardAfterClose;
    rewardDelay_ = rewardDelaySeconds;
}

void LocalMediationSdk::SetWatchSeconds(double seconds) {
    std::lock_guard lock(mutex_);
    watchSeconds_ = seconds;
}

void LocalMediationSdk::SetRevenue(double interstitial, double rewarded, double banner) {
    std::lock_guard lock(mutex_);
    interstitialRevenue_ = interstitial;
    rewardedRevenue_ = rewarded;
    bannerRevenue_ = banner;
}

// Takes ready-made data and an explicit thread, so an impression can be sent without showing an ad
// and regardless of impressionThread_.
void LocalMediationSdk::EmitImpression(const MediationImpressionData& data, CallbackThread thread) {
    AnswerOn(thread, 0.0, [data](LocalMediationSdk& sdk) { sdk.ImpressionDataReady.Invoke(data); }, "impression");
}

std::vector<MediationCall> LocalMediationSdk::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t LocalMediationSdk::CountCalls(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    // Names must match exactly, including case; arguments are ignored.
    for (const auto& call : calls_) count += call.name == name ? 1 : 0;
    return count;
}

// Empties the record only; loaded ads, consent and the other state stay as they are.
void LocalMediationSdk::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool LocalMediationSdk::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

bool LocalMediationSdk::isBannerDisplayed() const {
    std::lock_guard lock(mutex_);
    return bannerDisplayed_;
}

bool LocalMediationSdk::consent() const {
    std::lock_guard lock(mutex_);
    return consent_;
}

std::string LocalMediationSdk::userId() const {
    std::lock_guard lock(mutex_);
    return userId_;
}

std::map<std::string, std::string> LocalMediationSdk::metaData() const {
    std::lock_guard lock(mutex_);
    return metaData_;
}

MediationSegment LocalMediationSdk::segment() const {
    std::lock_guard lock(mutex_);
    return segment_;
}

}  // namespace platform
