#include "world/items/CharacterEquipment.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(CharacterEquipment, CharacterEntityModule);
