/*
 * Casts the entity a module is registered with to a character and keeps it for owner(). The cast
 * runs on each registration, so another kind of entity, or null, clears an earlier owner; null is
 * not logged.
 */
#include "world/characters/CharacterEntityModule.h"

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(CharacterEntityModule, Tavik::Core::EntityModule);

void CharacterEntityModule::Initialize(Tavik::Core::Entity* entity) {
    EntityModule::Initialize(entity);
    character_ = dynamic_cast<GameCharacter*>(entity);
    if (entity && !character_) {
        const std::string where = entity->sceneObject() ? entity->sceneObject()->name : std::string("?");
        engine::Debug::LogError("A character module was registered with \"" + where +
                                "\", which is not a character; it has no owner");
    }
}
