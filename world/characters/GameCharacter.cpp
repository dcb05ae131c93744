/*
 * Registers the shared character type with BaseCharacter as its parent.
 */
#include "world/characters/GameCharacter.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(GameCharacter, Tavik::Core::BaseCharacter);
