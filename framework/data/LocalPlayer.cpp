/*
 * Forwards framework queries about the local player to BasePlayerCharacter, reading its
 * localPlayer reference afresh on each call.
 */
#include "framework/data/LocalPlayer.h"

#include <utility>

#include "world/characters/BasePlayerCharacter.h"

namespace Tavik::Core::LocalPlayer {

Entity* entity() { return BasePlayerCharacter::localPlayer.Get(); }

EntityCurrencyInventory* currencies() {
    BasePlayerCharacter* player = BasePlayerCharacter::localPlayer.Get();
    // Null covers both a missing player and a player whose currencies reference is empty.
    return player ? player->currencies.Get() : nullptr;
}

void DoWhenExists(std::function<void()> action) { BasePlayerCharacter::DoWhenLocalPlayerExists(std::move(action)); }

}  // namespace Tavik::Core::LocalPlayer
