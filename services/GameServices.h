#pragma once
// GameServices: how a game host starts the game's service facade: the SDK manager (which
// starts the publisher's SDK facade), the notification manager and the purchases facade, as
// components of one scene object. Also a status line of the ads for the host to print.

#include <string>

namespace engine {
class SceneObject;
}  // namespace engine

namespace Tavik::Core {

struct GameServices {
    static constexpr const char* ObjectName = "GameServices";

    // Makes the facade's scene object under `parent` (the scene root when null); once per run.
    static engine::SceneObject* Start(engine::SceneObject* parent = nullptr);
    // Asks for an interstitial at `placement` every `seconds` of game time, as the ends of a
    // game's levels would; the ad policy decides whether one shows. For hosts that run without
    // a game driving the ads.
    static void RequestInterstitialsEvery(float seconds, const std::string& placement);
    // "ads: <n> interstitials, <n> rewarded, banner <state>".
    static std::string StatusText();
    // Every static of the facade back to its start (a new run in the same process).
    static void ResetForNewRun();
};

}  // namespace Tavik::Core
