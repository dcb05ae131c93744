#pragma once
// CharacterEquipment: the items a character wears in named slots,
// saved in the character's record under "equipment".
//
// For now the module carries what the character chain needs of it: it can be created and
// registered, and it keeps the record it was loaded with and writes it back unchanged, so a
// save made by this build never loses what a fuller one stored.

#include <string>

#include "engine/serialization/Json.h"
#include "framework/data/StatCollection.h"
#include "world/characters/CharacterEntityModule.h"

class CharacterEquipment : public CharacterEntityModule {
public:
    // The sum of the worn items' stats; the character adds it to its combined stats.
    StatCollection stats;

    std::string saveKey() override { return "equipment"; }
    engine::JsonNode SerializeJSON() override { return keptRecord_; }
    void DeserializeJSON(const engine::JsonNode& data) override { keptRecord_ = data; }

private:
    engine::JsonNode keptRecord_ = engine::JsonNode::object();
};
