#pragma once
// EntityModule: the scene component base of entity modules. By default its save key is the
// name of its scene object and it saves nothing.
//
// A module that changes saved state calls SaveOwner(): before registration there is no
// owner and the change is simply not saved.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "framework/persistence/IEntityModule.h"

namespace Tavik::Core {

class EntityModule : public engine::Component, public IEntityModule {
public:
    Entity* owner() override { return _owner.Get(); }
    std::string saveKey() override;
    void Initialize(Entity* entity) override;
    engine::JsonNode SerializeJSON() override { return engine::JsonNode::object(); }
    void DeserializeJSON(const engine::JsonNode&) override {}

protected:
    // Asks the owner to save, when there is one.
    void SaveOwner();

    // A weak handle: a module may outlive its entity (it can sit on another object).
    engine::Ref<Entity> _owner;
};

}  // namespace Tavik::Core
