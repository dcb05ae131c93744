#include "world/characters/CharacterCosmetics.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(CharacterCosmetics, CharacterEntityModule);
