/*
 * Exposes a resource's data to the field visitor and resolves references to resources through the
 * resource database.
 */
#include "framework/data/Resource.h"

#include "engine/render/Sprite.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "framework/data/ResourceDatabase.h"

ENGINE_REGISTER(Resource, Tavik::Core::BaseScriptableType);

void Resource::Fields(engine::FieldVisitor& v) {
    BaseScriptableType::Fields(v);
    v("name", name);
    v("worldModels", worldModels);
    v("backpackModel", backpackModel);
    v("backpackModelRotation", backpackModelRotation);
    v("backpackModelOffset", backpackModelOffset);
    v("backpackModelScale", backpackModelScale);
    v("icon", icon);
}

// The result can also be null when the list has entries but its first reference is empty; later
// models are not tried.
engine::SceneObject* Resource::firstWorldModel() const {
    return worldModels.empty() ? nullptr : worldModels.front().Get();
}

Resource* ResourceReference::data() { return ResolveThrough<Tavik::Components::ResourceDatabase>(); }
