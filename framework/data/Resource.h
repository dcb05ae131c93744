#pragma once
// Resources: the collectable kinds of the idle-game layer, gathered from spawners and
// pickups, carried in a backpack inventory and handed over at deposit and conversion points.
//
// Sections:
//   1. Resource (the data asset and its models)
//   2. ResourceReference
//   3. ResourceQuantity

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "framework/data/BaseScriptableType.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/BaseScriptableTypeReference.h"

namespace engine {
class SceneObject;
class Sprite;
}  // namespace engine

// ---- 1. Resource ------------------------------------------------------------------------

class Resource : public Tavik::Core::BaseScriptableType {
public:
    // Display name; reward texts write the amount, " x ", then the name.
    std::string name;
    // Models of a resource lying in the world.
    std::vector<engine::Ref<engine::SceneObject>> worldModels;
    // The model of one carried or flying unit; its mesh and materials are drawn instanced.
    engine::Ref<engine::SceneObject> backpackModel;
    engine::Vector3 backpackModelRotation;  // Euler degrees
    engine::Vector3 backpackModelOffset;
    float backpackModelScale = 1.0f;
    std::shared_ptr<engine::Sprite> icon;

    void Fields(engine::FieldVisitor& v) override;

    // The first world model; null when there is none.
    virtual engine::SceneObject* firstWorldModel() const;
};

// ---- 2. ResourceReference ---------------------------------------------------------------

class ResourceReference : public Tavik::Core::BaseScriptableTypeReference<Resource> {
public:
    using BaseScriptableTypeReference::BaseScriptableTypeReference;
    Resource* data() override;
};

// ---- 3. ResourceQuantity ----------------------------------------------------------------

class ResourceQuantity : public Tavik::Core::BaseScriptableTypeQuantity<ResourceReference, Resource> {
public:
    using BaseScriptableTypeQuantity::BaseScriptableTypeQuantity;
};
