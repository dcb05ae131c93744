#include "world/items/EntitySkillCollection.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(EntitySkillCollection, Tavik::Core::EntityModule);
