/*
 * Registers the game-level AI character under its base class.
 */
#include "world/characters/AICharacter.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(AICharacter, Tavik::Core::BaseAICharacter);
