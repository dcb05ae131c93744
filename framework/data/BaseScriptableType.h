#pragma once
// BaseScriptableType: a data asset identified by its text `type` (currencies, resources,
// stats, skills, items, missions, ad placements). The id is set when the asset is authored
// and is unique within its database; "NONE" is the id of "no item".

#include <string>

#include "engine/scene/DataAsset.h"
#include "framework/persistence/IJsonSerializable.h"

namespace Tavik::Core {

class BaseScriptableType : public engine::DataAsset, public IJsonSerializable {
public:
    std::string type;

    void Fields(engine::FieldVisitor& v) override;

    // Called on a runtime copy made by the database's CreateInstance.
    virtual void OnInstanceInitialized() {}
    void DeserializeJSON(const engine::JsonNode&) override {}
    engine::JsonNode SerializeJSON() override { return engine::JsonNode::object(); }
};

}  // namespace Tavik::Core
