#pragma once
// BaseScriptableType: a data asset identified by its text `type` (currencies, resources,
// stats, skills, items, missions, ad placements). The id is set when the asset is authored
// and is unique within its database; "NONE" is the id of "no item".
//
// An item type's saved state is what its JSON operations below carry (nothing by default); a
// type database saves and restores its items through them. They have the shape of
// IJsonSerializable's operations but are this base's own, and this base is no IJsonSerializable:
// a purchasable implements that interface with its level record, which must stay apart from
// its item-type form (BasePurchaseble.h).

#include <string>

#include "engine/scene/DataAsset.h"
#include "engine/serialization/Json.h"

namespace Tavik::Core {

class BaseScriptableType : public engine::DataAsset {
public:
    std::string type;

    void Fields(engine::FieldVisitor& v) override;

    // Called on a runtime copy made by the database's CreateInstance.
    virtual void OnInstanceInitialized() {}
    virtual void DeserializeJSON(const engine::JsonNode&) {}
    virtual engine::JsonNode SerializeJSON() { return engine::JsonNode::object(); }
};

}  // namespace Tavik::Core
