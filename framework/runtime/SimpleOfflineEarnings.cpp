/*
 * Measures how long the application was away and reports it in hours. Going away stores a local
 * date and time in the preference store; coming back reads that stamp, replaces it and invokes the
 * earnings handlers when the absence is long enough. The manager component turns pause, focus and
 * quit reports into these saves and checks, which all work on one stamp.
 */
#include "framework/runtime/SimpleOfflineEarnings.h"

// Sections:
//   1. SimpleOfflineEarnings
//   2. SimpleOfflineEarningsManager

#include <utility>

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/text/DateTimeText.h"
#include "engine/types/Fields.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"

ENGINE_REGISTER(Tavik::Core::SimpleOfflineEarningsManager, engine::Component);

namespace Tavik::Core {

using engine::DateTime;

// ---- 1. SimpleOfflineEarnings -----------------------------------------------------------

SimpleOfflineEarnings::SimpleOfflineEarnings(std::string id) : id(std::move(id)) {}

SimpleOfflineEarnings::SimpleOfflineEarnings(std::string id, float minOfflineTime, float maxOfflineTime)
    : minOfflineTime(minOfflineTime), maxOfflineTime(maxOfflineTime), id(std::move(id)) {}

void SimpleOfflineEarnings::SaveOfflineTime() {
    // Written in the invariant culture so that the text still parses after the device's language
    // or region changes.
    engine::PreferenceStore::Current().SetString(key(),
                                                 engine::FormatDateTime(engine::ToFields(DateTime::Now()),
                                                                        engine::Culture::Invariant()));
}

std::optional<DateTime> SimpleOfflineEarnings::ReadStamp() const {
    engine::PreferenceStore& prefs = engine::PreferenceStore::Current();
    const std::string k = key();
    if (!prefs.HasKey(k)) return std::nullopt;
    const std::string text = prefs.GetString(k);
    // The invariant culture goes first because SaveOfflineTime writes in it; a day and month order
    // from the device could read the same text as another date.
    auto parsed = engine::ParseDateTime(text, engine::Culture::Invariant());
    // A stamp written in the device's culture by an older build still reads.
    if (!parsed.ok()) parsed = engine::ParseDateTime(text, engine::Culture::Current());
    if (!parsed.ok()) {
        engine::Debug::LogWarning("SimpleOfflineEarnings: the stamp under \"" + k + "\" (\"" + text +
                                  "\") is not a date and time; it counts as no stamp");
        return std::nullopt;
    }
    // Marked as local because the stamp was taken from DateTime::Now(), the same clock
    // CheckOfflineTime compares it with.
    return engine::ToDateTime(parsed.value(), engine::DateTimeKind::Local);
}

// The limits are in hours. With a minimum of 1 and a maximum of 8, an absence of 0.5 hours reports
// nothing, 3 reports 3 and 12 reports 8; exactly 1 hour already counts.
void SimpleOfflineEarnings::CheckOfflineTime() {
    const DateTime now = DateTime::Now();
    // Without a readable stamp the absence is measured against now and pays nothing.
    const DateTime since = ReadStamp().value_or(now);
    // Must be computed before the save below, which overwrites the stamp it depends on.
    const double hours = (now - since).TotalHours();
    // The stamp moves before any handler runs, so a check right after this one pays nothing.
    SaveOfflineTime();
    // A clock turned back gives negative hours, which stay below the minimum.
    if (hours < minOfflineTime) return;
    onOfflineEarnings.Invoke(hours > maxOfflineTime ? static_cast<double>(maxOfflineTime) : hours);
}

// ---- 2. SimpleOfflineEarningsManager ----------------------------------------------------

void SimpleOfflineEarningsManager::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("minOfflineTime", minOfflineTime);
    v("maxOfflineTime", maxOfflineTime);
}

void SimpleOfflineEarningsManager::OnCreate() {
    _instance = this;
    // The scene object's name becomes the id, and the limits are taken over here, so later changes
    // to the manager's own fields do not reach this object.
    offlineEarnings = std::make_unique<SimpleOfflineEarnings>(sceneObject()->name, minOfflineTime, maxOfflineTime);
    offlineEarnings->onOfflineEarnings = onOfflineEarnings;
}

void SimpleOfflineEarningsManager::OnStart() {
    // The component may be destroyed before the delayed call runs, so the lambda holds a Ref and
    // checks it instead of capturing this.
    engine::Ref<SimpleOfflineEarningsManager> self = this;
    CInvoker::InvokeDelayed(
        [self] {
            if (SimpleOfflineEarningsManager* m = self.Get()) m->completedFirstLaunch = true;
        },
        1.0f);
}

// Unlike focus reports, pause reports count from the moment OnCreate has made the earnings object.
void SimpleOfflineEarningsManager::OnAppPause(bool paused) {
    if (!offlineEarnings) return;
    if (paused)
        offlineEarnings->SaveOfflineTime();
    else
        offlineEarnings->CheckOfflineTime();
}

// Focus changes are ignored, for saving as well as checking, until the delayed call from OnStart
// has run. When a return brings both a pause and a focus report, the first one handled measures
// the absence and the second finds a fresh stamp.
void SimpleOfflineEarningsManager::OnAppFocus(bool focused) {
    if (!offlineEarnings || !completedFirstLaunch) return;
    if (focused)
        offlineEarnings->CheckOfflineTime();
    else
        offlineEarnings->SaveOfflineTime();
}

void SimpleOfflineEarningsManager::OnAppQuit() {
    if (offlineEarnings) offlineEarnings->SaveOfflineTime();
}

}  // namespace Tavik::Core
