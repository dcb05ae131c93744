/*
 * Drives the boosters from load to expiry. Creation restores the saved state and expires what has
 * run out; a delayed start routine then announces the running boosters and subscribes to the
 * advertisement events. After that OnFrame either counts advertisement time or, about once a
 * second, calls ClearExpired, the one place here that raises onExpire. Forced expiry merely
 * rewrites end texts and relies on that tick to act on them.
 */
#include "world/progression/TimedUpgradeManager.h"

// Sections:
//   1. Fields and look-up
//   2. Granting and moving time
//   3. Expiry, ticking and advertisements
//   4. Saving and loading

#include <algorithm>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/resources/Resources.h"
#include "engine/serialization/RecordJson.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"
#include "framework/runtime/AdActivity.h"
#include "framework/runtime/CInvoker.h"

ENGINE_REGISTER(TimedUpgradeManager, engine::Component);

// ---- 1. Fields and look-up --------------------------------------------------------------

void TimedUpgradeManager::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("upgrades", upgrades);
    v("maxAdPauseSeconds", maxAdPauseSeconds);
}

// The pointer leads into the `upgrades` vector, so it is valid only until that vector is resized
// or replaced.
TimedUpgrade* TimedUpgradeManager::Get(const std::string& id) {
    TimedUpgradeManager* manager = instance();
    if (!manager) return nullptr;
    for (TimedUpgrade& upgrade : manager->upgrades)
        if (upgrade.id == id) return &upgrade;
    return nullptr;
}

// ---- 2. Granting and moving time --------------------------------------------------------

void TimedUpgradeManager::StoreEnd(TimedUpgrade& upgrade, engine::DateTime end) {
    upgrade.endTime = TimedUpgrade::ToEndTimeText(end);
}

// Extends from the stored end while the booster is active, otherwise starts it from now. With a
// cap of 600, 500 seconds left and 300 granted, only 100 are added. A first grant may exceed the
// cap; later ones then add nothing until the time left falls below it, though onValueChanged and
// the save still happen.
TimedUpgrade* TimedUpgradeManager::Add(const std::string& id, double seconds, bool permament) {
    TimedUpgrade* upgrade = nullptr;
    for (TimedUpgrade& candidate : upgrades) {
        if (candidate.id == id) {
            upgrade = &candidate;
            break;
        }
    }
    if (!upgrade) return nullptr;
    // Once permanent, always permanent: a later timed grant must not make it expire.
    upgrade->isPermament = upgrade->isPermament || permament;
    if (upgrade->isActive) {
        // A booster can be past its end yet still active until the next tick; the clamp keeps the
        // room for new time from exceeding maxSeconds.
        const double remaining = std::max(0.0, upgrade->GetSecondsLeft());
        if (upgrade->maxSeconds == 0) {
            StoreEnd(*upgrade, upgrade->GetEndTime().AddSeconds(seconds));
        } else if (remaining < upgrade->maxSeconds) {
            StoreEnd(*upgrade,
                     upgrade->GetEndTime().AddSeconds(std::min(seconds, upgrade->maxSeconds - remaining)));
        }
    } else {
        // State and end are set before onBegin, so its listeners already see a running booster
        // with its new time.
        upgrade->isActive = true;
        StoreEnd(*upgrade, engine::DateTime::Now().AddSeconds(seconds));
        upgrade->onBegin();
    }
    upgrade->onValueChanged();
    Save();
    return upgrade;
}

void TimedUpgradeManager::AddTimeToActiveUpgrades(float seconds) {
    bool moved = false;
    for (TimedUpgrade& upgrade : upgrades) {
        if (!upgrade.isActive || upgrade.isPermament || upgrade.GetSecondsLeft() < 0) continue;
        StoreEnd(upgrade, upgrade.GetEndTime().AddSeconds(seconds));
        upgrade.onValueChanged();
        moved = true;
    }
    // Saved at once: a crash before the next tick would otherwise lose the time given back.
    if (moved) Save();
}

// ---- 3. Expiry, ticking and advertisements ----------------------------------------------

void TimedUpgradeManager::ClearExpired() {
    for (TimedUpgrade& upgrade : upgrades) {
        if (!upgrade.isActive || upgrade.isPermament) continue;
        // Tested before the seconds so that unreadable text gets its own warning; it then falls
        // through to the same expiry as a passed end.
        if (!upgrade.TryGetEndTime()) {
            engine::Debug::LogWarning("The timed booster \"" + upgrade.id +
                                      "\" has an end time that cannot be read (\"" + upgrade.endTime +
                                      "\"); it expires now");
        } else if (upgrade.GetSecondsLeft() > 0) {
            continue;
        }
        // Cleared before the notification, so a listener that grants the booster again starts it
        // afresh instead of extending an expired one.
        upgrade.isActive = false;
        upgrade.onExpire();
    }
    // Runs even when nothing expired, which also stores ends that ForceExpire has rewritten.
    Save();
}

// Permanent boosters are unaffected even when marked, because ForceExpire returns early for them.
void TimedUpgradeManager::CheckExpireOnReload() {
    for (TimedUpgrade& upgrade : upgrades)
        if (upgrade.expireOnAppReload) upgrade.ForceExpire();
}

void TimedUpgradeManager::OnCreate() {
    SafeInstancedComponent::OnCreate();
    // Must precede ClearExpired, which saves: in the other order the scene values would overwrite
    // the stored state before it was read.
    Load();
    ClearExpired();
}

void TimedUpgradeManager::OnStart() {
    // The manager may be destroyed during the delay; the reference then yields null and the
    // routine is skipped.
    engine::Ref<TimedUpgradeManager> self(this);
    Tavik::Core::CInvoker::InvokeDelayed(
        [self] {
            if (TimedUpgradeManager* manager = self.Get()) manager->StartRoutine();
        },
        0.0f);
}

void TimedUpgradeManager::StartRoutine() {
    CheckExpireOnReload();
    for (TimedUpgrade& upgrade : upgrades)
        if (upgrade.isActive) upgrade.onBegin();
    // Tied to the manager: once it is gone its handlers are dropped.
    Tavik::Core::AdActivity::adStarted.Add(this, [this] { OnAdStarted(); });
    Tavik::Core::AdActivity::adFinished.Add(this, [this] { OnAdFinished(); });
}

void TimedUpgradeManager::OnAdStarted() {
    isWatchingAd_ = true;
}

void TimedUpgradeManager::OnAdFinished() {
    isWatchingAd_ = false;
    // Reading and zeroing in one step means that a late end report, after the time limit has
    // already closed the pause, moves the ends by 0 seconds rather than a second time.
    const float watched = std::exchange(adWatchTime_, 0.0f);
    AddTimeToActiveUpgrades(watched);
}

void TimedUpgradeManager::OnFrame() {
    if (isWatchingAd_) {
        // Unscaled time keeps counting even when the game's time scale is 0.
        adWatchTime_ += engine::Time::unscaledDeltaTime();
        if (adWatchTime_ >= maxAdPauseSeconds) {
            engine::Debug::LogWarning("An advertisement has held the timed boosters for " +
                                      std::to_string(static_cast<int>(adWatchTime_)) +
                                      " s without reporting its end; they run on");
            OnAdFinished();
        }
        return;
    }
    const float now = engine::Time::time();
    // The next second counts from this frame, not from the ideal moment: a tick at 11.02 allows
    // the next one after 12.02. This does not stretch the boosters, whose ends are wall-clock
    // instants.
    if (now - lastTick_ > 1.0f) {
        lastTick_ = now;
        ClearExpired();
        // Comes after ClearExpired, so a booster that has just expired gets onExpire but no
        // further value change.
        for (TimedUpgrade& upgrade : upgrades)
            if (upgrade.isActive) upgrade.onValueChanged();
    }
}

void TimedUpgradeManager::OnAppFocus(bool focused) {
    if (focused) CheckExpireOnReload();
}

void TimedUpgradeManager::OnAppPause(bool paused) {
    if (!paused) CheckExpireOnReload();
}

// ---- 4. Saving and loading --------------------------------------------------------------

engine::JsonNode TimedUpgradeManager::ToJson() const {
    SaveFile file;
    file.data = upgrades;
    engine::JsonNode root = engine::RecordJson::ToJson(file);
    // The record serializer leaves the icon out (a shared sprite is no plain field); it is
    // written in its place as an asset reference, {"asset": name}, or null.
    engine::JsonNode& data = root["data"];
    // Record entries and boosters are paired by index, so the order of the copied list must not
    // change before this loop.
    for (std::size_t i = 0; i < data.size() && i < upgrades.size(); ++i) {
        // Rebuilt key by key so that the icon lands right after affectDescription, its place in
        // TimedUpgrade::Fields. Renaming that field without changing the test below would drop the
        // icon from the saved text.
        engine::JsonNode entry = engine::JsonNode::object();
        for (auto& [key, value] : data[i].items()) {
            entry[key] = value;
            if (key != "affectDescription") continue;
            const std::string asset =
                upgrades[i].icon ? engine::Resources::NameOf(upgrades[i].icon.get()) : "";
            entry["icon"] = asset.empty() ? engine::JsonNode(nullptr) : engine::JsonNode{{"asset", asset}};
        }
        data[i] = std::move(entry);
    }
    return root;
}

void TimedUpgradeManager::Save() {
    engine::PreferenceStore::Current().SetString(kPreferenceKey, engine::Json::Dump(ToJson()));
}

void TimedUpgradeManager::Load() {
    const std::string text = engine::PreferenceStore::Current().GetString(kPreferenceKey, "");
    if (text.empty()) return;
    // Read into a separate record, so a failed read leaves `upgrades` untouched.
    SaveFile file;
    engine::RecordJsonReadOptions options;
    options.origin = kPreferenceKey;
    engine::Result<void> read = engine::RecordJson::FromText(text, file, options);
    if (!read.ok()) {
        engine::Debug::LogError(std::string("The saved timed boosters cannot be read (") + read.error() +
                                "); the boosters keep their scene values");
        return;
    }
    // Only the running state is restored; names, icons and caps stay as set in the scene, so edits
    // there also reach players with older saves. A saved id that is no longer registered is
    // ignored and disappears at the next save, and a booster without a saved entry keeps its scene
    // values.
    for (const TimedUpgrade& saved : file.data) {
        for (TimedUpgrade& upgrade : upgrades) {
            if (upgrade.id != saved.id) continue;
            upgrade.isActive = saved.isActive;
            upgrade.isPermament = saved.isPermament;
            upgrade.endTime = saved.endTime;
            // Stops at the first booster with the id, the same one that Get and Add would find.
            break;
        }
    }
}
