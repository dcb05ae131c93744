#pragma once
// EntityItemInventory: the items a character carries in numbered slots,
// saved in the character's record under "itemInventory".
//
// For now the module carries what the character chain needs of it: it can be created and
// registered, and it keeps the record it was loaded with and writes it back unchanged, so a
// save made by this build never loses what a fuller one stored.

#include <string>

#include "engine/serialization/Json.h"
#include "framework/persistence/EntityModule.h"

class EntityItemInventory : public Tavik::Core::EntityModule {
public:
    std::string saveKey() override { return "itemInventory"; }
    engine::JsonNode SerializeJSON() override { return keptRecord_; }
    void DeserializeJSON(const engine::JsonNode& data) override { keptRecord_ = data; }

private:
    engine::JsonNode keptRecord_ = engine::JsonNode::object();
};
