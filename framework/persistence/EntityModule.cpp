/*
 * Ties a scene component to its entity: Initialize stores the entity weakly, and SaveOwner later
 * forwards to its Save while it still exists.
 */
#include "framework/persistence/EntityModule.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "framework/persistence/Entity.h"

ENGINE_REGISTER(Tavik::Core::IEntityModule, Tavik::Core::IJsonSerializable);
ENGINE_REGISTER(Tavik::Core::EntityModule, engine::Component, Tavik::Core::IEntityModule);

namespace Tavik::Core {

// A component without a scene object gets an empty key.
std::string EntityModule::saveKey() { return sceneObject() ? sceneObject()->name : std::string(); }

void EntityModule::Initialize(Entity* entity) { _owner = entity; }

void EntityModule::SaveOwner() {
    if (Entity* entity = _owner.Get()) entity->Save();
}

}  // namespace Tavik::Core
