#pragma once
// BaseComponentType: a scene component identified by its text `type` (entities, levels,
// swallowable objects, hole skins, tutorial steps).
//
// Its JSON operations are the item-type form a type database keeps, this base's own, as for
// BaseScriptableType (see there).

#include <string>

#include "engine/scene/Component.h"
#include "engine/serialization/Json.h"

namespace Tavik::Core {

class BaseComponentType : public engine::Component {
public:
    std::string type;

    void Fields(engine::FieldVisitor& v) override;

    virtual void DeserializeJSON(const engine::JsonNode&) {}
    virtual engine::JsonNode SerializeJSON() { return engine::JsonNode::object(); }
};

}  // namespace Tavik::Core
