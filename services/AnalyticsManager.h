#pragma once
// The game's own analytics events.
//
// AnalyticsManager: the one door. It hands an event to the publisher's analytics service and
// mirrors events without parameters to the social-network SDK's app events (when that SDK is
// initialised). Every parameter value is text.
//
// SlabwellAnalyticsManager: the level and purchase events with two saved counters in the
// "Analytics" store: "numPlays" (level starts since the last completed level) and "levelNum"
// (levels completed). Each event carries the counters as they stand before its update.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/scene/Component.h"

namespace TavikAnalytics {

using EventParameters = std::map<std::string, std::string>;

class AnalyticsManager {
public:
    static void TrackEvent(const std::string& evt, const std::optional<EventParameters>& data = std::nullopt);
};

class SlabwellAnalyticsManager : public engine::Component {
public:
    static constexpr const char* kStore = "Analytics";

    static std::int32_t numPlays();
    static void SetNumPlays(std::int32_t value);
    static std::int32_t levelNum();
    static void SetLevelNum(std::int32_t value);

    static void OnLevelStart();
    static void OnLevelComplete();
    static void OnBuyUpgrade(const std::string& upgradeName);
    static void OnUnlockSkin(const std::string& skinName, const std::string& actionTaken);
};

}  // namespace TavikAnalytics
