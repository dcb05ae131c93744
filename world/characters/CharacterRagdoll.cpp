#include "world/characters/CharacterRagdoll.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(CharacterRagdoll, CharacterEntityModule);
