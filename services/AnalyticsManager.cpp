/*
 * Builds each game event from two saved counters, sends it, and then moves the counters on. The
 * level and purchase methods all pass parameters, so TrackEvent gives them to Firebase only; just
 * an event without parameters goes on to the Facebook side. The order of sending before writing
 * matters, because the counters are read back from the store while the event is built.
 */
#include "services/AnalyticsManager.h"

#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "framework/persistence/Database.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/social/IFacebookService.h"
#include "publisher/sdk/DeviceSdks.h"

ENGINE_REGISTER(TavikAnalytics::SlabwellAnalyticsManager, engine::Component);

namespace TavikAnalytics {

using Tavik::Core::Database;

// A service that is not there is skipped without an error. What counts is whether a map was
// passed, not whether it has entries: an empty map is still sent as parameters and is not
// mirrored.
void AnalyticsManager::TrackEvent(const std::string& evt, const std::optional<EventParameters>& data) {
    if (auto* analytics = Mirelo::Core::GetService<Mirelo::IFirebaseService>()) {
        if (data) {
            Mirelo::FirebaseParameters parameters;
            for (const auto& [name, value] : *data) parameters.emplace(name, value);
            analytics->LogEvent(evt, parameters);
        } else {
            analytics->LogEvent(evt);
        }
    }
    if (data) return;
    // App events go through the social-network wrapper, which holds them until the consents
    // are passed; the direct door serves a run without it.
    if (auto* facebook = Mirelo::Core::GetService<Mirelo::IFacebookService>()) {
        // Either the wrapper or the direct call gets the event, never both, so it is not counted
        // twice.
        facebook->LogEvent(evt);
    } else if (Vandrel::Lumbra::SocialSdk::IsInitialized()) {
        Vandrel::Lumbra::SocialSdk::LogAppEvent(evt);
    }
}

namespace {

// The 0 is only returned, not stored; the bad entry stays until a setter overwrites it.
std::int32_t ReadCounter(const char* key) {
    // A damaged counter restarts from 0 instead of stopping the event.
    try {
        return Database::Read<std::int32_t>(SlabwellAnalyticsManager::kStore, key, "0");
    } catch (const std::exception& error) {
        engine::Debug::LogWarning(std::string("Analytics counter ") + key + " unreadable: " + error.what());
        return 0;
    }
}

EventParameters Counters() {
    return {{"NumPlays", std::to_string(SlabwellAnalyticsManager::numPlays())},
            {"Level", std::to_string(SlabwellAnalyticsManager::levelNum())}};
}

}  // namespace

std::int32_t SlabwellAnalyticsManager::numPlays() { return ReadCounter("numPlays"); }
void SlabwellAnalyticsManager::SetNumPlays(std::int32_t value) { Database::Write<std::int32_t>(kStore, "numPlays", value); }
std::int32_t SlabwellAnalyticsManager::levelNum() { return ReadCounter("levelNum"); }
void SlabwellAnalyticsManager::SetLevelNum(std::int32_t value) { Database::Write<std::int32_t>(kStore, "levelNum", value); }

// With a stored 0 the event says NumPlays 0 and the store then holds 1. Writing first would make
// the event report 1.
void SlabwellAnalyticsManager::OnLevelStart() {
    const std::int32_t plays = numPlays();
    AnalyticsManager::TrackEvent("OnLevelStart", Counters());
    SetNumPlays(plays + 1);
}

// Three starts on level 4 send NumPlays 0, 1 and 2; the completion then sends Level 4 with
// NumPlays 3 and stores 5 and 0.
void SlabwellAnalyticsManager::OnLevelComplete() {
    const std::int32_t level = levelNum();
    AnalyticsManager::TrackEvent("OnLevelComplete", Counters());
    SetLevelNum(level + 1);
    SetNumPlays(0);
}

// Adds its own entry to the counters' map and leaves the saved counters as they are.
void SlabwellAnalyticsManager::OnBuyUpgrade(const std::string& upgradeName) {
    EventParameters parameters = Counters();
    parameters["Upgrade"] = upgradeName;
    AnalyticsManager::TrackEvent("OnBuyUpgrade", parameters);
}

void SlabwellAnalyticsManager::OnUnlockSkin(const std::string& skinName, const std::string& actionTaken) {
    EventParameters parameters = Counters();
    parameters["Skin"] = skinName;
    parameters["Action"] = actionTaken;
    AnalyticsManager::TrackEvent("OnUnlockSkin", parameters);
}

}  // namespace TavikAnalytics
