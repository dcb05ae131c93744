#pragma once
// Scene-wide operations on engine objects: Destroy, Instantiate, DontDestroyOnLoad and the
// finders.
//
// Sections:
//   1. Destroy
//   2. Instantiate
//   3. Finding objects (creation order)

#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/scene/DataAsset.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/FieldCopy.h"

namespace engine {

// ---- 1. Destroy -------------------------------------------------------------------------

// A scene object (with its children) or a component. During a frame it takes effect at the
// end of the frame (step 10): OnDisabled, then OnDestroyed, children first; from then on every
// Ref to it reads as none. Outside a frame (tests, loading) it takes effect at once.
void Destroy(Object* object);
// After `delaySeconds` of scaled game time, at the end of that frame.
void Destroy(Object* object, float delaySeconds);
template <class T>
void Destroy(const Ref<T>& ref) {
    Destroy(static_cast<Object*>(ref.Get()));
}
// At once, also during a frame (for tools and tests). Asked for from inside a callback of a
// hierarchy walk (activation, destruction), it runs as soon as that walk is over.
void DestroyImmediate(Object* object);
// Keeps the object's root across scene loads.
void DontDestroyOnLoad(Object* object);

// ---- 2. Instantiate ---------------------------------------------------------------------

// Deep copy of the hierarchy and of every component's listed fields; Ref fields that point
// into the template's hierarchy point into the copy. The copy is named template name +
// "(Clone)" and keeps the template's active flag; OnCreate of its active components runs
// before Instantiate returns, OnStart just before its first frame.
// Without a parent the copy is a root of the active scene at the template's world pose.
SceneObject* Instantiate(const SceneObject* original);
// As the parent's last child; with worldPositionStays false it keeps the template's local pose.
SceneObject* Instantiate(const SceneObject* original, Transform* parent, bool worldPositionStays = false);
SceneObject* Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation,
                         Transform* parent = nullptr);

namespace detail {
SceneObject* InstantiateObject(const SceneObject* original, Transform* parent, bool worldPositionStays,
                               const Vector3* position, const Quaternion* rotation, const Object* want,
                               Object** wantCopy);
std::unique_ptr<Object> MakeObjectOfType(const std::type_info& type);
}  // namespace detail

// A component: copies its whole object and returns the matching component of the copy.
template <class T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T* original, Transform* parent = nullptr, bool worldPositionStays = false) {
    if (!original) return nullptr;
    Object* copy = nullptr;
    detail::InstantiateObject(original->sceneObject(), parent, worldPositionStays, nullptr, nullptr, original, &copy);
    return dynamic_cast<T*>(copy);
}

// A data asset: a new asset of the same class with the same listed fields, named name +
// "(Clone)". The caller owns it. Null (with an error) when the class cannot be made.
template <class T>
    requires std::is_base_of_v<DataAsset, T>
std::unique_ptr<T> Instantiate(const T& asset) {
    std::unique_ptr<T> copy;
    if (typeid(asset) == typeid(T)) {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) copy = std::make_unique<T>();
    } else {
        std::unique_ptr<Object> made = detail::MakeObjectOfType(typeid(asset));
        if (T* typed = dynamic_cast<T*>(made.get())) {
            made.release();
            copy.reset(typed);
        }
    }
    if (!copy) {
        Debug::LogError("Instantiate: the data asset \"" + asset.name + "\" of type " + Types::FullName(typeid(asset)) +
                        " cannot be copied (its class is not registered)");
        return nullptr;
    }
    T& source = const_cast<T&>(asset);
    CopyFields([&](FieldVisitor& v) { copy->Fields(v); }, [&](FieldVisitor& v) { source.Fields(v); }, {});
    // Through Object: an asset class may hide `name` with a field of its own (a display name),
    // which must keep the copied value.
    static_cast<Object&>(*copy).name = static_cast<const Object&>(asset).name + "(Clone)";
    return copy;
}

// ---- 3. Finding objects -----------------------------------------------------------------

namespace detail {
const std::vector<Component*>& AllComponents();
const std::vector<SceneObject*>& AllObjects();
}  // namespace detail

// Active objects only; a name with '/' is a path from a root ("Canvas/Panel/Button").
SceneObject* Find(std::string_view nameOrPath);
SceneObject* FindWithTag(std::string_view tag);
std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag);

// Components (or scene objects) of type T in every loaded scene, persistent objects included,
// in creation order. Inactive objects only with includeInactive.
template <class T>
void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) {
    if constexpr (std::is_base_of_v<SceneObject, T>) {
        for (SceneObject* o : detail::AllObjects()) {
            if (!o || o->isDestroying() || (!includeInactive && !o->activeInHierarchy())) continue;
            if (T* t = dynamic_cast<T*>(o)) out.push_back(t);
        }
    } else {
        for (Component* c : detail::AllComponents()) {
            if (!c || c->isDestroying() || !c->sceneObject()) continue;
            if (!includeInactive && !c->sceneObject()->activeInHierarchy()) continue;
            if (T* t = dynamic_cast<T*>(c)) out.push_back(t);
        }
    }
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    FindObjectsOfType(out, includeInactive);
    return out;
}

// How many FindObjectsOfType<T> would return, without making the list (allocates nothing:
// for status lines and other per-frame counts).
template <class T>
std::size_t CountObjectsOfType(bool includeInactive = false) {
    std::size_t count = 0;
    if constexpr (std::is_base_of_v<SceneObject, T>) {
        for (SceneObject* o : detail::AllObjects()) {
            if (!o || o->isDestroying() || (!includeInactive && !o->activeInHierarchy())) continue;
            if (dynamic_cast<T*>(o)) ++count;
        }
    } else {
        for (Component* c : detail::AllComponents()) {
            if (!c || c->isDestroying() || !c->sceneObject()) continue;
            if (!includeInactive && !c->sceneObject()->activeInHierarchy()) continue;
            if (dynamic_cast<T*>(c)) ++count;
        }
    }
    return count;
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    if constexpr (std::is_base_of_v<SceneObject, T>) {
        for (SceneObject* o : detail::AllObjects()) {
            if (!o || o->isDestroying() || (!includeInactive && !o->activeInHierarchy())) continue;
            if (T* t = dynamic_cast<T*>(o)) return t;
        }
    } else {
        for (Component* c : detail::AllComponents()) {
            if (!c || c->isDestroying() || !c->sceneObject()) continue;
            if (!includeInactive && !c->sceneObject()->activeInHierarchy()) continue;
            if (T* t = dynamic_cast<T*>(c)) return t;
        }
    }
    return nullptr;
}

}  // namespace engine
