#pragma once
// StatReference: a stat kept by its id and resolved through the stat database.

#include <string>
#include <utility>

#include "framework/data/BaseScriptableTypeReference.h"
#include "framework/data/Stat.h"
#include "framework/data/StatDatabase.h"

class StatReference : public Tavik::Core::BaseScriptableTypeReference<Stat> {
public:
    StatReference() = default;
    explicit StatReference(std::string id) : BaseScriptableTypeReference(std::move(id)) {}

    Stat* data() override { return ResolveThrough<Tavik::Components::StatDatabase>(); }
};
