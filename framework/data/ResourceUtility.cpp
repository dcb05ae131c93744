/*
 * Resolves a resource reference, checks that the resource has a world model and puts a copy of one
 * into the scene. Both spawn methods share that check, so they fail alike, and differ only in how
 * they pick the model.
 */
#include "framework/data/ResourceUtility.h"

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "framework/data/Resource.h"
#include "framework/scene/IListExtensions.h"

namespace {

// The resource when it can be placed; an authoring fault otherwise, logged and survived.
Resource* Placeable(ResourceReference& reference) {
    Resource* resource = reference.data();
    if (!resource || resource->worldModels.empty()) {
        engine::Debug::LogError("The resource '" + reference.type + "' has no world model to place");
        return nullptr;
    }
    return resource;
}

}  // namespace

engine::SceneObject* ResourceUtility::SpawnResourceMainModel(ResourceReference reference) {
    Resource* resource = Placeable(reference);
    engine::SceneObject* model = resource ? resource->firstWorldModel() : nullptr;
    return model ? engine::Instantiate(model) : nullptr;
}

engine::SceneObject* ResourceUtility::SpawnResourceRandomWorldModel(ResourceReference reference) {
    Resource* resource = Placeable(reference);
    if (!resource) return nullptr;
    // The check above guarantees a non-empty list, so there is an item to draw.
    engine::SceneObject* model = IListExtensions::RandomItem(resource->worldModels).Get();
    // A non-empty list can still hold an empty reference; the result is then null with no error
    // logged.
    return model ? engine::Instantiate(model) : nullptr;
}
