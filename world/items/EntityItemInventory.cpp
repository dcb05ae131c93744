#include "world/items/EntityItemInventory.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(EntityItemInventory, Tavik::Core::EntityModule);
