#pragma once
// BasePlayerCharacter: the local player. It publishes itself in a static at its creation,
// runs at its start the actions that waited for it, remembers where it spawned, saves its
// entity record when the application quits, pauses or loses focus, and plays "Death" and
// respawns when it dies.
//
// Framework code that needs the player waits through DoWhenLocalPlayerExists. The static and
// the queue are inline, so framework code that reads them needs no symbol of this library at
// link time.
//
// Dying: "Death" plays with Respawn as its completion. A player whose animation is missing,
// whose preset has no "Death" clip, or whose clip never reports its end (its animation
// removed, a clip cut off) would otherwise stay dead for good, so a respawn is also scheduled
// on real time, a moment after the clip's own length; whichever comes first respawns, and
// the other finds the player alive and does nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "world/characters/GameCharacter.h"

namespace engine {
class SceneObject;
}

namespace Tavik::Core {

class BasePlayerCharacter : public GameCharacter {
public:
    // The player, set at its creation and never cleared; a later player replaces it. A weak
    // handle, so a destroyed player reads as none instead of dangling.
    static inline engine::Ref<BasePlayerCharacter> localPlayer;

    // Shown while the player is frozen.
    engine::Ref<engine::SceneObject> frozenMarker;
    // Where Respawn puts the player; taken at creation.
    engine::Vector3 spawnPosition;
    // Real seconds after the death clip's own length at which the player respawns even if the
    // clip never reported its end.
    float respawnGraceSeconds = 1.0f;

    // Runs `action` now when the player exists, else when the next player starts.
    static void DoWhenLocalPlayerExists(std::function<void()> action) {
        if (!action) return;
        if (localPlayer) {
            action();
            return;
        }
        _DoWhenLocalPlayerExists().push_back(std::move(action));
    }

    // The actions waiting for a player, in the order queued.
    static std::vector<std::function<void()>>& _DoWhenLocalPlayerExists() {
        static std::vector<std::function<void()>> queue;
        return queue;
    }

    void Fields(engine::FieldVisitor& v) override;

    // Publishes the player and takes the spawn position, then the character's creation.
    void OnCreate() override;
    // The character's start (even when it found no animation), then the waiting actions.
    void OnStart() override;
    // Turns to face the point on the ground plane (a zero direction when it is too close).
    void LookAt(engine::Vector3 target) override;
    void Teleport(engine::Vector3 pos) override;
    void OnDeath() override;
    // Also shows the frozen marker while frozen and hides it otherwise.
    void SetFrozen(bool frozen, std::optional<engine::Vector3> lookAtWorldPosition = std::nullopt) override;

    // Saves the entity record.
    void OnAppQuit() override;
    // Saves when the application is pausing (not when it resumes).
    void OnAppPause(bool paused) override;
    // Saves when focus is lost (not when it is gained).
    void OnAppFocus(bool focused) override;
    // Nothing here; the joystick player moves.
    void OnFrame() override {}
    // While dead: back to spawnPosition with baseHealth.
    virtual void Respawn();

private:
    // Counts deaths, so the fallback respawn of an earlier death never acts on a later one.
    std::uint64_t deathCount_ = 0;
};

}  // namespace Tavik::Core
