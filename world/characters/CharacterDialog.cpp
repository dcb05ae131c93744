#include "world/characters/CharacterDialog.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(CharacterDialog, Tavik::Core::EntityModule);
