/*
 * Brings up the SDK, ads and remote configuration in a fixed order, then keeps the launch and
 * play-time counters and decides review mode. OnCreate() publishes the instance and starts the SDK
 * and the timer; OnStart() relies on that instance, because SetRemoteParameters() does nothing for
 * any other object. Review mode is polled through delayed calls until its key is found, then
 * announced once by that chain. The counters live in the preference store, while the flags are
 * statics that last for the process.
 */
#include "services/SDKManager.h"

#include "engine/log/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/text/NumberText.h"
#include "engine/types/Fields.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"
#include "framework/ui/UICountdown.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/social/IFacebookService.h"
#include "publisher/sdk/DeviceSdks.h"
#include "publisher/sdk/LBSDK.h"
#include "services/AdManager.h"
#include "services/AnalyticsManager.h"
#include "services/RemoteConfigManager.h"

ENGINE_REGISTER(Tavik::Core::SDKManager, engine::Component);

namespace Tavik::Core {

using Tavik::Ads::AdManager;
using TavikRemoteConfig::RemoteConfigManager;
using Vandrel::Lumbra::LBSDK;

std::int32_t SDKManager::timesPlayed() { return engine::PreferenceStore::Current().GetInt(kTimesPlayedKey, 0); }
void SDKManager::SetTimesPlayed(std::int32_t value) { engine::PreferenceStore::Current().SetInt(kTimesPlayedKey, value); }
std::int32_t SDKManager::timeInGame() { return engine::PreferenceStore::Current().GetInt(kTimeInGameKey, 0); }
void SDKManager::SetTimeInGame(std::int32_t value) { engine::PreferenceStore::Current().SetInt(kTimeInGameKey, value); }

std::string SDKManager::ApplicationVersion() {
    if (!applicationVersion.empty()) return applicationVersion;
    std::string local = LBSDK::GetLocalParameter("app_version");
    return local.empty() ? std::string(kDefaultApplicationVersion) : local;
}

void SDKManager::Fields(engine::FieldVisitor& v) { v("adUITimer", adUITimer); }

void SDKManager::OnCreate() {
    instance = engine::Ref<SDKManager>(this);
    LBSDK::StartLBSDK();
    AdManager::SetupPMEvents();
    StartGameTimer();
}

void SDKManager::OnStart() {
    // The social-network wrapper starts the SDK once the consent answer is in; the direct
    // door is for a run without it.
    if (auto* facebook = Mirelo::Core::GetService<Mirelo::IFacebookService>()) {
        facebook->InitializeSdkAfterConsent();
    } else {
        Vandrel::Lumbra::SocialSdk::Init();
    }
    RemoteConfigManager::Init();
    AdManager::Init();
    SetRemoteParameters();

    if (LBSDK::initializationComplete) {
        AdManager::DelayedShowBanner(1.0f);
    } else {
        initializationStarted_ = LBSDK::InitializationStartEvent.Add(this, [this] {
            // The handler removes itself first, so a repeated event does not schedule the banner
            // again.
            LBSDK::InitializationStartEvent.Remove(initializationStarted_);
            AdManager::DelayedShowBanner(1.0f);
        });
    }

    // Tested before the counter is raised below: the first launch sees 0 and stores 1, the next
    // sees 1. Raising it earlier would mean no launch ever counted as the first.
    if (timesPlayed() == 0) {
        isFirstPlay = true;
        TavikAnalytics::AnalyticsManager::TrackEvent("First_Load");
        // Captures nothing and changes only a static, so it can run after this component is gone.
        CInvoker::InvokeDelayed([] { isFirstPlay = false; }, kFirstPlaySeconds);
    }
    SetTimesPlayed(timesPlayed() + 1);
}

void SDKManager::OnDestroyed() {
    LBSDK::InitializationStartEvent.Remove(initializationStarted_);
    // Cleared only while it still points here, so destroying an old component does not wipe out a
    // newer one.
    if (instance.Get() == this) instance = engine::Ref<SDKManager>();
}

void SDKManager::StartGameTimer() { StartRoutine(GameTimer()); }

engine::Routine SDKManager::GameTimer() {
    // Game time: the counter stands still while the game's time scale is 0.
    while (true) {
        co_await engine::Seconds{1.0f};
        CountGameTime();
    }
}

// One call stands for one second of game time. Both counters are read, raised by 1 and written
// back, so time in game adds up across sessions: 600 stored plus 90 ticks gives 690.
void SDKManager::CountGameTime() {
    SetTimeInGame(timeInGame() + 1);
    AdManager::SetTimeFromLastInterstitial(AdManager::timeFromLastInterstitial() + 1);
}

void SDKManager::SetRemoteParameters() {
    // Ends the retry chain of a component that is no longer the current instance.
    if (instance.Get() != this) return;
    auto [found, text] = RemoteConfigManager::GetParameter("REVIEW_MODE", std::string());
    if (!found) {
        // The component may be destroyed during the second of waiting, so the delayed call holds a
        // Ref and tests it instead of using a bare `this`.
        engine::Ref<SDKManager> self(this);
        CInvoker::InvokeDelayed(
            [self] {
                if (self) self->SetRemoteParameters();
            },
            1.0f);
        return;
    }
    // Text without a dot, such as "5", is not compared and leaves `reviewMode` as it was; the
    // decision is still announced.
    if (text.find('.') != std::string::npos) reviewMode = IsVersionAtLeast(ApplicationVersion(), text);
    engine::Debug::Log("Review mode: " + text);
    // Set before the event, so listeners find both the mode and this flag in their final state.
    reviewModeDecided = true;
    onReviewModeDecided.Invoke();
}

void SDKManager::BlockAdsAfterBuyingInapp() {
    AdManager::SetAdsDisabled(1);
    AdManager::HideBanner();
}

std::optional<std::vector<std::int64_t>> SDKManager::ParseVersion(std::string_view text) {
    std::vector<std::int64_t> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Catches empty text, a leading or doubled dot and a trailing one: after "1." the start
        // equals the length, which substr allows, and the part is empty.
        if (part.empty()) return std::nullopt;
        for (char c : part) {
            // Digits only, so signs and spaces are refused before the number parser sees them.
            if (c < '0' || c > '9') return std::nullopt;
        }
        auto number = engine::ParseInt64(part, engine::Culture::Invariant());
        if (!number) return std::nullopt;
        parts.push_back(number.value());
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Compares numbers, not text: "1.10" is at least "1.9" because 10 > 9. "1.2" equals "1.2.0", since
// the missing part counts as 0. The first differing part decides.
bool SDKManager::IsVersionAtLeast(std::string_view version, std::string_view minimum) {
    auto have = ParseVersion(version);
    auto want = ParseVersion(minimum);
    if (!have || !want) return false;
    const std::size_t length = std::max(have->size(), want->size());
    for (std::size_t i = 0; i < length; ++i) {
        const std::int64_t a = i < have->size() ? (*have)[i] : 0;
        const std::int64_t b = i < want->size() ? (*want)[i] : 0;
        if (a != b) return a > b;
    }
    return true;
}

// The stored counters, `applicationVersion` and the listeners of onReviewModeDecided are left as
// they are.
void SDKManager::ResetForNewRun() {
    instance = engine::Ref<SDKManager>();
    isFirstPlay = false;
    reviewMode = false;
    reviewModeDecided = false;
}

}  // namespace Tavik::Core
