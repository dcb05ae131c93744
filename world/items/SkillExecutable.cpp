/*
 * Registers the base class of skill effects as a component type.
 */
#include "world/items/SkillExecutable.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(SkillExecutable, engine::Component);
