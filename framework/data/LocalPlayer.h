#pragma once
// LocalPlayer: what framework code reads of the local player, the character that publishes
// itself in BasePlayerCharacter::localPlayer. The character layer sits above the framework, so
// only LocalPlayer.cpp includes it; framework headers stay free of it.

#include <functional>

class EntityCurrencyInventory;

namespace Tavik::Core {

class Entity;

namespace LocalPlayer {

// The local player, or null before one exists (or once it is destroyed).
Entity* entity();
// Its currency module, or null.
EntityCurrencyInventory* currencies();
// Runs `action` now when the player exists, else when the next player starts.
void DoWhenExists(std::function<void()> action);

}  // namespace LocalPlayer
}  // namespace Tavik::Core
