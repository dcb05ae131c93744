#pragma once
// Offline earnings: SimpleOfflineEarnings stamps the wall-clock time when the application is
// left and, when it comes back, works out the hours away, ignores short absences, caps long
// ones and hands the hours to a callback that decides what to pay. SimpleOfflineEarningsManager
// is the scene component that drives one stamp from the application's pause, focus and quit
// reports.
//
// Sections:
//   1. SimpleOfflineEarnings (the stamp and the check)
//   2. SimpleOfflineEarningsManager (the scene component)
//
// The stamp lives in the preference store under "offlineTime-" + id as the local date and time
// in the invariant culture's general form ("MM/dd/yyyy HH:mm:ss"), so a change of the device's
// language between runs never makes it unreadable. A stamp that still cannot be read counts
// as no stamp: it is reported with a warning, pays nothing, and is replaced by now.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/loop/DateTime.h"

namespace Tavik::Core {

// ---- 1. SimpleOfflineEarnings -----------------------------------------------------------

class SimpleOfflineEarnings {
public:
    static constexpr const char* kKeyPrefix = "offlineTime-";

    explicit SimpleOfflineEarnings(std::string id);
    SimpleOfflineEarnings(std::string id, float minOfflineTime, float maxOfflineTime);

    // Stores the local date and time now, to the second, as the stamp.
    void SaveOfflineTime();
    // Measures the hours since the stamp, moves the stamp to now, and, when the hours reach
    // minOfflineTime, raises onOfflineEarnings with them, capped at maxOfflineTime.
    void CheckOfflineTime();

    std::string key() const { return kKeyPrefix + id; }

    engine::Event<double> onOfflineEarnings;  // the hours away, already capped
    float minOfflineTime = 0.01f;             // hours; shorter absences pay nothing
    float maxOfflineTime = 12.0f;             // hours; longer absences count as this many
    std::string id;

private:
    // The stamp, or none when there is no stamp or it cannot be read (reported).
    std::optional<engine::DateTime> ReadStamp() const;
};

// ---- 2. SimpleOfflineEarningsManager ----------------------------------------------------

class SimpleOfflineEarningsManager : public engine::Component {
public:
    // The manager created last, or none.
    static SimpleOfflineEarningsManager* instance() { return _instance.Get(); }

    // Handlers here are copied into offlineEarnings at creation; handlers added later go on
    // offlineEarnings->onOfflineEarnings.
    engine::Event<double> onOfflineEarnings;
    float minOfflineTime = 0.01f;
    float maxOfflineTime = 12.0f;
    std::unique_ptr<SimpleOfflineEarnings> offlineEarnings;
    // Set one second of real time after start: focus reports before that do nothing, since
    // they belong to the launch itself.
    bool completedFirstLaunch = false;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    void OnAppPause(bool paused) override;
    void OnAppFocus(bool focused) override;
    void OnAppQuit() override;

private:
    static inline engine::Ref<SimpleOfflineEarningsManager> _instance;
};

}  // namespace Tavik::Core
