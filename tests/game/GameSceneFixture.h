#pragma once
// GameSceneFixture: the game's own scene (assets/scenes/game.scene.json) with its level files,
// on the manual clock, with an in-memory store, the project's layers, seeded randomness and
// scripted input; and a player's thumb that steers the hole toward the nearest object that
// fits its opening.

#include <optional>

#include "engine/input/ScriptedInputSource.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "tests/support/EngineFixture.h"

class GenericObject;

// The game's statics (state, hooks, the round's counters, material and resource caches) back
// to a fresh process's.
void ResetGameStatics();

class GameSceneFixture : public engine::testing::EngineFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    GameSceneFixture();
    ~GameSceneFixture() override;

    // Loads the scene with `levelIndex` saved as the current level and runs its first frame
    // (every start callback: the level is laid out and the game is in the menu).
    void LoadScene(int levelIndex = 0);
    void Frames(int n) { engine.RunFrames(n, kFrame); }

    // The nearest object still on the board whose footprint fits the hole's opening now.
    static GenericObject* NearestFittingObject();
    // Half the diagonal of the object's world bounds in x and z, as the floor opening sees it.
    static float HorizontalExtent(GenericObject* object);
    static float OpeningRadius();

    // One frame of the thumb: pressed at the screen's centre, pushed toward the target.
    void SteerFrame();
    void Release();

    engine::ScriptedInputSource input;
    engine::Vector2 pressPoint;
    bool pressed = false;
};
