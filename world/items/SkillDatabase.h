#pragma once
// SkillDatabase: the singleton list of the authored skills, looked up by skill id.

#include "framework/data/BaseScriptableTypeDatabase.h"
#include "world/items/Skill.h"

namespace Tavik::Components {

// CreateInstance gives a runtime copy that keeps the authored display name (`name`).
class SkillDatabase : public Tavik::Core::BaseScriptableTypeDatabase<SkillDatabase, Skill> {};

}  // namespace Tavik::Components
