#pragma once
// EntitySkillCollection: the skills a character holds in numbered slots,
// saved in the character's record under "skills".
//
// For now the module carries what the character chain needs of it: it can be created and
// registered, and it keeps the record it was loaded with and writes it back unchanged, so a
// save made by this build never loses what a fuller one stored.

#include <string>

#include "engine/serialization/Json.h"
#include "framework/data/StatCollection.h"
#include "framework/persistence/EntityModule.h"

class EntitySkillCollection : public Tavik::Core::EntityModule {
public:
    // The sum of the active skills' stats; the character adds it to its combined stats.
    StatCollection stats;

    std::string saveKey() override { return "skills"; }
    engine::JsonNode SerializeJSON() override { return keptRecord_; }
    void DeserializeJSON(const engine::JsonNode& data) override { keptRecord_ = data; }

private:
    engine::JsonNode keptRecord_ = engine::JsonNode::object();
};
