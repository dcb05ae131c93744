#pragma once
// SDKManager: the one scene component that starts the publisher's software and the game's
// service facade. At creation it starts the SDK facade, binds the ad events and starts the
// game-time counter; at start it asks for the social-network SDK (through its wrapper, which
// starts it once the consent answer is in, or directly without one), remote values and the ad
// policy, decides review mode, schedules the banner and counts launches.
//
// Review mode is on when the app's version is at least the remote "REVIEW_MODE" version
// (dot-separated numbers compared one by one; missing parts count as 0); while it is on the
// ad policy shows nothing. Review mode is read from the fetched values, which may come after
// remote configuration reports itself ready: readers of `reviewMode` wait for
// onReviewModeDecided (or find `reviewModeDecided` set). Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"

class UICountdown;

namespace Tavik::Core {

class SDKManager : public engine::Component {
public:
    static constexpr const char* kTimesPlayedKey = "TimesPlayed";
    static constexpr const char* kTimeInGameKey = "_game_timeInGame";
    static constexpr float kFirstPlaySeconds = 120.0f;
    static constexpr const char* kDefaultApplicationVersion = "1.0.0";

    static inline engine::Ref<SDKManager> instance;
    static inline bool isFirstPlay = false;
    static inline bool reviewMode = false;
    // Set, and onReviewModeDecided raised, once "REVIEW_MODE" was found and `reviewMode` set.
    static inline bool reviewModeDecided = false;
    static inline engine::Event<> onReviewModeDecided;
    // The app's own version: this text when set, else the property list's "app_version",
    // else the default above.
    static inline std::string applicationVersion;

    engine::Ref<UICountdown> adUITimer;

    static std::int32_t timesPlayed();
    static void SetTimesPlayed(std::int32_t value);
    static std::int32_t timeInGame();
    static void SetTimeInGame(std::int32_t value);
    static std::string ApplicationVersion();

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

    void StartGameTimer();
    void CountGameTime();
    void SetRemoteParameters();
    void BlockAdsAfterBuyingInapp();

    // Dot-separated non-negative numbers; none for anything else ("1.x", "", "1..2").
    static std::optional<std::vector<std::int64_t>> ParseVersion(std::string_view text);
    // True when `version` >= `minimum`, both valid versions; false otherwise.
    static bool IsVersionAtLeast(std::string_view version, std::string_view minimum);

    // Statics back to their start values (a new run in the same process, tests).
    static void ResetForNewRun();

private:
    engine::Routine GameTimer();
    engine::Subscription initializationStarted_;
};

}  // namespace Tavik::Core
