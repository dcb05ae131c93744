#pragma once
// CharacterCosmetics: the cosmetic items a character wears,
// saved in the character's record under "cosmetics".
//
// For now the module carries what the character chain needs of it: it can be created and
// registered, and it keeps the record it was loaded with and writes it back unchanged, so a
// save made by this build never loses what a fuller one stored.

#include <string>

#include "engine/serialization/Json.h"

#include "world/characters/CharacterEntityModule.h"

class CharacterCosmetics : public CharacterEntityModule {
public:

    std::string saveKey() override { return "cosmetics"; }
    engine::JsonNode SerializeJSON() override { return keptRecord_; }
    void DeserializeJSON(const engine::JsonNode& data) override { keptRecord_ = data; }

private:
    engine::JsonNode keptRecord_ = engine::JsonNode::object();
};
