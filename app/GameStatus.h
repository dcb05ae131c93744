#pragma once
// The game's part of the host's status line: state, level, time left, hole level and size,
// money, objects left.

#include <string>

#include "engine/core/Result.h"

namespace hole {

// Before anything starts: fails, saying where it looked, when the assets folder has no game
// scene (an empty or wrong HOLE_ASSETS).
engine::Result<void> CheckGameAssets();

// Loads the game scene (assets/scenes/game.scene.json) into the active scene. Fails with what
// is missing and where it looked when there is no level to play: the scene does not load, has
// no level database, or none of its level files loads (each of those is logged by the level
// loader). A scene with problems that still has a level is logged and plays.
engine::Result<void> LoadGameScene();

// "state MENU, level 1 (burger-street), time 30, hole 0 (0.63), money 0, objects 38/38".
std::string GameStatusLine();

}  // namespace hole

namespace hole {

// A digest of the world at this moment: every object of the board (name, own active flag,
// world pose by the bits of its floats), the hole's scale, the round's money, the player's
// money and gems, and the state. Two runs that played the same way give the same digest.
std::string RoundHash();

}  // namespace hole

#include <optional>

#include "app/SnapshotWriter.h"

namespace hole {

// The main camera's view with the interface over it (engine::ScreenRenderer, as the window
// shows the frame) captured for width x height pixels, for a SnapshotWriter to draw, encode and
// write (SnapshotPicture::Develop draws it at once); none, with the error logged, when there
// is no camera.
std::optional<SnapshotPicture> TakeSnapshot(int width = 360, int height = 640);

}  // namespace hole
