#include "world/characters/CharacterActivities.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(CharacterActivities, Tavik::Core::EntityModule);
