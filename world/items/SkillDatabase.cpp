#include "world/items/SkillDatabase.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Components::SkillDatabase, engine::Component);

namespace Tavik::Components {

std::unique_ptr<Skill> SkillDatabase::CreateInstance(std::string_view id) {
    std::unique_ptr<Skill> copy = BaseScriptableTypeDatabase::CreateInstance(id);
    if (copy)
        if (const Skill* authored = Get(id)) copy->name = authored->name;
    return copy;
}

}  // namespace Tavik::Components
