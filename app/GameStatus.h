#pragma once
// The game's part of the host's status line: state, level, time left, hole level and size,
// money, objects left.

#include <string>

namespace hole {

// Loads the game scene (assets/scenes/game.scene.json) into the active scene; false, with the
// error logged, when it cannot be read (the host then runs without a game).
bool LoadGameScene();

// "state MENU, level 1 (burger-street), time 30, hole 0 (0.63), money 0, objects 38/38".
std::string GameStatusLine();

}  // namespace hole

namespace hole {

// A digest of the world at this moment: every object of the board (name, own active flag,
// world pose by the bits of its floats), the hole's scale, the round's money, the player's
// money and gems, and the state. Two runs that played the same way give the same digest.
std::string RoundHash();

}  // namespace hole

#include <filesystem>

namespace hole {

// Writes the main camera's view (the engine's software rasteriser) as a PNG file of
// width x height pixels; false, with the error logged, when there is no camera or the file
// cannot be written.
bool WriteSnapshot(const std::filesystem::path& file, int width = 360, int height = 640);

}  // namespace hole
