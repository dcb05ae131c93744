/*
 * Rebuilds a list of weak handles at each set-up and answers Begin and End by walking it, so
 * components that share an id switch together and an unknown id does nothing.
 */
#include "world/characters/CharacterActivities.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "framework/persistence/Entity.h"

ENGINE_REGISTER(CharacterActivities, Tavik::Core::EntityModule);

void CharacterActivities::Initialize(Tavik::Core::Entity* character) {
    EntityModule::Initialize(character);
    // Cleared before the null check, so a repeated set-up never keeps the previous character's
    // entries.
    activities.clear();
    if (!character) return;
    for (CharacterActivity* activity : character->sceneObject()->GetComponentsInChildren<CharacterActivity>())
        activities.emplace_back(activity);
}

void CharacterActivities::Begin(std::string_view id) {
    for (const engine::Ref<CharacterActivity>& activity : activities)
        if (activity && activity->id == id) activity->Begin();
}

void CharacterActivities::End(std::string_view id) {
    for (const engine::Ref<CharacterActivity>& activity : activities)
        if (activity && activity->id == id) activity->End();
}
