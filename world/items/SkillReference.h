#pragma once
// SkillReference: a skill kept by its id and resolved through the skill database.

#include <memory>
#include <string>
#include <utility>

#include "framework/data/BaseScriptableTypeReference.h"
#include "world/items/Skill.h"
#include "world/items/SkillDatabase.h"

class SkillReference : public Tavik::Core::BaseScriptableTypeReference<Skill> {
public:
    SkillReference() = default;
    explicit SkillReference(std::string id) : BaseScriptableTypeReference(std::move(id)) {}

    Skill* data() override { return ResolveThrough<Tavik::Components::SkillDatabase>(); }
    // A runtime copy of the skill; null when the id names none.
    std::unique_ptr<Skill> CreateInstance() const { return Tavik::Components::SkillDatabase::CreateInstance(type); }
};
