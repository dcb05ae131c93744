#pragma once
// TimedUpgradeManager: the scene's timed boosters. Code finds a booster by id, listens to its
// notifications and asks the manager to add time; the manager ticks once per second of game
// time, expires what has run out, and keeps the state in the preference "TimedUpgrades", so
// boosters run on while the app is closed and expire at the next start.
//
// Sections:
//   1. Fields and look-up
//   2. Granting and moving time
//   3. Expiry, ticking and advertisements
//   4. Saving and loading
//
// While an advertisement is on screen the manager stops ticking and, when it ends, moves the
// end of every running booster later by the time it took, and saves at once, so ad time is
// never lost. An ad that never reports its end would stop the boosters for good: after
// maxAdPauseSeconds of unscaled time the manager ends the pause by itself.
//
// A permanent booster stays permanent: time granted to it later does not turn it back into a
// timed one that would then expire.
//
// Main thread only.

#include <string>
#include <vector>

#include "engine/serialization/Json.h"
#include "framework/runtime/SafeInstancedComponent.h"
#include "world/progression/TimedUpgrade.h"

class TimedUpgradeManager : public Tavik::Core::SafeInstancedComponent<TimedUpgradeManager> {
public:
    static constexpr const char* kPreferenceKey = "TimedUpgrades";

    // The record written to the preference: {"data": [booster, ...]}.
    struct SaveFile {
        std::vector<TimedUpgrade> data;
        void Fields(engine::FieldVisitor& v) { v("data", data); }
    };

    // ---- 1. Fields and look-up ------------------------------------------------------------

    // The registered boosters, in order; set in the scene.
    std::vector<TimedUpgrade> upgrades;
    // The longest unscaled time one advertisement may hold the boosters.
    float maxAdPauseSeconds = 180.0f;

    void Fields(engine::FieldVisitor& v) override;

    // The first registered booster with exactly this id; null when none (or no manager).
    static TimedUpgrade* Get(const std::string& id);

    // ---- 2. Granting and moving time ------------------------------------------------------

    // Starts the booster for `seconds` (no cap on a first grant) or extends a running one, at
    // most up to maxSeconds left; raises onValueChanged and saves. Null for an unknown id.
    virtual TimedUpgrade* Add(const std::string& id, double seconds, bool permament);
    // Moves the end of every running, timed booster that has not run out later by `seconds`.
    virtual void AddTimeToActiveUpgrades(float seconds);

    // ---- 3. Expiry, ticking and advertisements --------------------------------------------

    // Expires every running, timed booster whose end has passed (or no longer reads), then
    // saves.
    virtual void ClearExpired();
    // Forces the boosters marked expireOnAppReload to expire at the next tick.
    void CheckExpireOnReload();

    bool isWatchingAd() const { return isWatchingAd_; }

    // Loads, then expires what ran out while the app was closed.
    void OnCreate() override;
    // On the next frame: forced expiry, onBegin of every running booster, the ad notifications.
    void OnStart() override;
    void OnFrame() override;
    void OnAppFocus(bool focused) override;
    void OnAppPause(bool paused) override;

    // ---- 4. Saving and loading ------------------------------------------------------------

    void Save();
    void Load();
    // The saved form of the registered boosters.
    engine::JsonNode ToJson() const;

private:
    void OnAdStarted();
    void OnAdFinished();
    void StartRoutine();
    static void StoreEnd(TimedUpgrade& upgrade, engine::DateTime end);

    bool isWatchingAd_ = false;
    float adWatchTime_ = 0.0f;
    float lastTick_ = 0.0f;
};
