#pragma once
// SkillDatabase: the singleton list of the authored skills, looked up by skill id.

#include <memory>
#include <string_view>

#include "framework/data/BaseScriptableTypeDatabase.h"
#include "world/items/Skill.h"

namespace Tavik::Components {

class SkillDatabase : public Tavik::Core::BaseScriptableTypeDatabase<SkillDatabase, Skill> {
public:
    // A runtime copy of the skill, after OnInstanceInitialized; null for an unknown id. The
    // copy shows the authored display name: a skill's `name` is its display name, which the
    // engine's copy would otherwise mark as a clone.
    static std::unique_ptr<Skill> CreateInstance(std::string_view id);
};

}  // namespace Tavik::Components
