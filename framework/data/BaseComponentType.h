#pragma once
// BaseComponentType: a scene component identified by its text `type` (entities, levels,
// swallowable objects, hole skins, tutorial steps).

#include <string>

#include "engine/scene/Component.h"
#include "framework/persistence/IJsonSerializable.h"

namespace Tavik::Core {

class BaseComponentType : public engine::Component, public IJsonSerializable {
public:
    std::string type;

    void Fields(engine::FieldVisitor& v) override;

    void DeserializeJSON(const engine::JsonNode&) override {}
    engine::JsonNode SerializeJSON() override { return engine::JsonNode::object(); }
};

}  // namespace Tavik::Core
