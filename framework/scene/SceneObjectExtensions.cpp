/*
 * Walks a scene object's hierarchy to set layers, destroy children or strip components. The two
 * destroying methods gather weak handles first and resolve each one just before use, because
 * destroying one item can take others in the list with it. A null object makes each method return
 * without doing anything.
 */
#include "framework/scene/SceneObjectExtensions.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/RigidBody.h"
#include "framework/scene/GameUtil.h"

using engine::Component;
using engine::Ref;
using engine::SceneObject;

void SceneObjectExtensions::SetChildLayer(SceneObject* obj, int layer) {
    if (!obj) return;
    obj->SetLayer(layer);
    for (std::size_t i = 0; i < obj->childCount(); ++i) SetChildLayer(obj->GetChild(i), layer);
}

void SceneObjectExtensions::DestroyAllChildren(SceneObject* obj, std::span<SceneObject* const> exclude) {
    if (!obj) return;
    std::vector<Ref<SceneObject>> children;
    children.reserve(obj->childCount());
    // Gathered before the first destruction, since a child that goes at once would shift the
    // indices of those after it.
    for (std::size_t i = 0; i < obj->childCount(); ++i) children.emplace_back(obj->GetChild(i));
    for (const Ref<SceneObject>& child : children) {
        SceneObject* c = child.Get();
        if (!c || std::find(exclude.begin(), exclude.end(), c) != exclude.end()) continue;
        GameUtil::SafeDestroy(c);
    }
}

void SceneObjectExtensions::StripComponents(SceneObject* obj, std::span<const std::type_index> exclude) {
    if (!obj) return;
    std::vector<Component*> found = obj->GetComponentsInChildren<Component>(true);
    std::vector<Ref<Component>> components(found.begin(), found.end());
    for (const Ref<Component>& handle : components) {
        Component* c = handle.Get();
        if (!c) continue;
        // This is the dynamic type and is compared exactly, so a component of a class derived from
        // an excluded type is still destroyed.
        const std::type_index type(typeid(*c));
        if (type == std::type_index(typeid(engine::Transform))) continue;
        if (std::find(exclude.begin(), exclude.end(), type) != exclude.end()) continue;
        if (type == std::type_index(typeid(engine::RigidBody))) {
            // A joint holds on to the body it joins; it goes first so it never outlives it.
            std::vector<Ref<engine::FixedJoint>> joints;
            for (engine::FixedJoint* j : c->GetComponents<engine::FixedJoint>()) joints.emplace_back(j);
            for (const Ref<engine::FixedJoint>& j : joints) GameUtil::SafeDestroy(j.Get());
            // Destroying the joints may have taken the body with it, so the handle is resolved
            // again.
            c = handle.Get();
            if (!c) continue;
        }
        GameUtil::SafeDestroy(c);
    }
}
