/*
 * Registers the skill database with the engine as a component type.
 */
#include "world/items/SkillDatabase.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Components::SkillDatabase, engine::Component);
