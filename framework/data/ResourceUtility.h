#pragma once
// ResourceUtility: places a resource's model in the world.

class ResourceReference;

namespace engine {
class SceneObject;
}

class ResourceUtility {
public:
    // A new copy of the resource's first world model; null (with an error logged) when the
    // resource is unknown or has no world model.
    static engine::SceneObject* SpawnResourceMainModel(ResourceReference reference);
    // A new copy of one of its world models, chosen uniformly at random; null as above.
    static engine::SceneObject* SpawnResourceRandomWorldModel(ResourceReference reference);
};
