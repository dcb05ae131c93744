#pragma once
// GameEvents: the round's state machine and the game's event hub. A static class: it holds
// the current state, changes it only through its enter operations, and raises the matching
// static event after each change, so a handler that reads `state` sees the new one and a
// handler that calls an enter operation meets the same guards as anyone else.
//
// Sections:
//   1. States
//   2. State and events
//   3. The screens and scene parts the operations consult (hooks)
//   4. Enter operations
//   5. Slow motion and the attempt counter
//
// The framework's start screen calls EnterGameplay and listens to onReset and onEnterGameplay:
// it includes this header in its .cpp only, and the symbols meet when the program is linked.
//
// Every refused or repeated enter operation is silent: no message, no event, no change.
// Main thread only.

#include <cstdint>
#include <functional>
#include <span>

#include "engine/core/Event.h"
#include "engine/types/Fields.h"

namespace engine {
class SceneObject;
}

class GameEvents {
public:
    // ---- 1. States ------------------------------------------------------------------------

    enum class State : std::int32_t { INIT = 0, MENU = 1, PLAYING = 2, PAUSED = 3, COMPLETE = 4, PROGRESS_REVIEW = 5 };
    enum class FinishState : std::int32_t { WIN = 0, FAIL = 1 };

    // ---- 2. State and events --------------------------------------------------------------

    static State state;

    static engine::Event<> onReset;
    static engine::Event<> prelimaryReset;  // declared for listeners; never raised
    static engine::Event<> onEnterGameplay;
    static engine::Event<> onEnterPaused;
    static engine::Event<FinishState> onLevelComplete;
    static engine::Event<> onLevelWin;
    static engine::Event<> onLevelFail;
    static engine::Event<> onEnterProgressReview;
    static engine::Event<> onEnterSkinShop;
    static engine::Event<engine::SceneObject*> onConsumeBlock;
    static engine::Event<> onHoleLevelUp;
    static engine::Event<> onTimerRVWatched;

    // ---- 3. Hooks -------------------------------------------------------------------------

    // The parts of the game that the enter operations consult, each filled in by its owner
    // when it is created. An empty hook stands for a part that is absent from the scene, and
    // such a screen counts as not up. An owner captures a weak handle to itself, so a hook
    // whose owner has been destroyed answers as if it were absent.
    struct Hooks {
        // The level-progress screen's level-selection scene is active.
        std::function<bool()> isProgressionScreenActive;
        // The panel of the upgrade tutorial is active.
        std::function<bool()> isUpgradeFTUEPanelActive;
        // The panel of the level map is active.
        std::function<bool()> isMapGraphPanelActive;
        // The end scene destroys every object of the current object group (none: nothing).
        std::function<void()> deleteModel;
        // The current level's saved best score := 0.
        std::function<void()> resetCurrentLevelBestScore;
    };
    static Hooks hooks;

    // ---- 4. Enter operations --------------------------------------------------------------

    // Back to the menu. Ignored while already in the menu.
    static void EnterReset(bool destroyModel);
    // Starts or resumes a round. Refused while playing, once the round is complete, and while
    // a screen that blocks the start is up; accepted from every other state.
    static void EnterGameplay();
    // The round timer ran out.
    static void EnterPaused();
    // Ends the round; a second end before the next state change is ignored entirely.
    static void EnterLevelComplete(FinishState finishState);
    static void EnterProgressReview();

    // Notifications that change no state.
    static void EnterSkinShop();
    static void EnterConsumeBlock(engine::SceneObject* block);
    static void EnterHoleLevelUp();
    static void EnterTimerRVWatched();

    // ---- 5. Slow motion and the attempt counter -------------------------------------------

    // Slows the game to `slow` for `time` seconds of real time, physics steps included.
    static void SetSlowMo(float time, float slow);

    // Rounds finished since the last sats gift, kept as a plain preference.
    static int persistentAttempts();
    static void SetPersistentAttempts(int value);

    static constexpr const char* kPersistentAttemptsKey = "TotalPlayerAttempts";
    static constexpr float kPhysicsStep = 0.02f;

private:
    static bool IsUp(const std::function<bool()>& hook);
};

inline std::span<const engine::EnumEntry> EnumNamesOf(GameEvents::State) {
    static constexpr engine::EnumEntry names[] = {{"INIT", 0},     {"MENU", 1},     {"PLAYING", 2},
                                                  {"PAUSED", 3},   {"COMPLETE", 4}, {"PROGRESS_REVIEW", 5}};
    return names;
}

inline std::span<const engine::EnumEntry> EnumNamesOf(GameEvents::FinishState) {
    static constexpr engine::EnumEntry names[] = {{"WIN", 0}, {"FAIL", 1}};
    return names;
}
