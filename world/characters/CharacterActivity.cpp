/*
 * Switches one referenced scene object on and off; enabling the component goes through the same
 * End that callers use, and without an object both calls do nothing.
 */
#include "world/characters/CharacterActivity.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(CharacterActivity, engine::Component);

void CharacterActivity::Begin() {
    if (engine::SceneObject* object = activityObject.Get()) object->SetActive(true);
}

void CharacterActivity::End() {
    if (engine::SceneObject* object = activityObject.Get()) object->SetActive(false);
}

void CharacterActivity::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("id", id);
    v("activityObject", activityObject);
}

void CharacterActivity::OnEnabled() {
    End();
}
