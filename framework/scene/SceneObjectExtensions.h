#pragma once
// SceneObjectExtensions: operations on a scene object and its hierarchy: get-or-add, layers,
// clearing children and stripping components (for example to turn a live model into a bare
// visual copy).
//
// Every operation that destroys collects what it will destroy first and then checks each item
// again before destroying it, so destruction that takes effect at once (outside a frame) never
// leaves it touching an object that is already gone.

#include <span>
#include <typeindex>

#include "engine/scene/SceneObject.h"

class SceneObjectExtensions {
public:
    // The T on `obj`, or a newly added one when it has none.
    template <class T>
    static T* GetOrAddComponent(engine::SceneObject* obj) {
        if (T* existing = obj->GetComponent<T>()) return existing;
        return obj->AddComponent<T>();
    }

    // The render and physics layer of `obj` and all its descendants, inactive ones included.
    static void SetChildLayer(engine::SceneObject* obj, int layer);
    // SafeDestroys each direct child (inactive ones included) unless `exclude` lists it.
    static void DestroyAllChildren(engine::SceneObject* obj, std::span<engine::SceneObject* const> exclude = {});
    // SafeDestroys every component of `obj` and its descendants (inactive ones included),
    // except plain transforms and components whose exact type `exclude` lists; a rigid body's
    // joints on the same object go before it.
    static void StripComponents(engine::SceneObject* obj, std::span<const std::type_index> exclude = {});
};
