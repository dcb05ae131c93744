#pragma once
// What the interstitial and rewarded mechanisms share in their set-up: the hooks that read the
// remote settings whenever remote configuration loads and let the cross-promotion ad go when
// the core stops, and the remote settings themselves, which differ only in the ad kind in
// their key names ("CpInterstitialPreFillDelay", "QuentaRewardedInterval", ...).
//
// Each mechanism keeps its own fields (tests and the facade read them by their names); the
// helper is handed references to them. Main thread only.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {
class Object;
}  // namespace engine

namespace Vandrel::Lumbra {

// The remote keys of one ad kind ("Interstitial", "Rewarded").
struct CpMechanismKeys {
    explicit CpMechanismKeys(std::string_view adKind);

    std::string possibleFirst;      // "Cp<kind>PossibleFirst"
    std::string interval;           // "Quenta<kind>Interval"
    std::string maxNumber;          // "Quenta<kind>MaxNumber"
    std::string availabilityCheck;  // "Cp<kind>AvailabilityCheck"
    std::string preFillDelay;       // "Cp<kind>PreFillDelay"
};

// The mechanism's fields the remote settings write.
struct CpMechanismFields {
    bool& firstNonCPFired;
    int& interval;
    int& maxNumber;
    bool& availabilityCheck;
    float& preFillDelay;
    const float& mediationStartTime;
    bool& delayIsOn;
};

// What a pre-fill delay that does not parse does to the delay switch.
enum class UnparsableDelay {
    SwitchesDelayOff,  // the switch is worked out again from the delay, now -1 (interstitials)
    KeepsSwitch,       // the switch stays as it was (rewarded videos)
};

struct CpMechanismSettings {
    // Reads the remote values into `fields`; an empty value leaves its field as it was.
    static void Read(const CpMechanismKeys& keys, const CpMechanismFields& fields, UnparsableDelay unparsableDelay);

    // Runs `readConfiguration` now when remote configuration is loaded and again at every
    // later load, and `onCoreStopping` when the core is about to stop; both as long as `owner`
    // lives. The tokens are for Unhook.
    static void Hook(engine::Object* owner, std::function<void()> readConfiguration, std::function<void()> onCoreStopping,
                     engine::Subscription& remoteLoaded, engine::Subscription& coreStopping);
    static void Unhook(engine::Subscription& remoteLoaded, engine::Subscription& coreStopping);
};

}  // namespace Vandrel::Lumbra
