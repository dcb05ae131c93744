#include "world/characters/CharacterHoldObjects.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(CharacterHoldObjects, CharacterEntityModule);
