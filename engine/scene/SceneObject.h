#pragma once
// SceneObject: a named object in a scene, with a Transform, ordered components and ordered
// children. The scene owns root objects; an object owns its children and components.
//
// Sections:
//   1. SceneObject (creation, state, hierarchy, components)
//   2. Component look-ups (templates)
//
// Make one with SceneObject::Create (never on the stack or with new): the scene takes it.
// Hold SceneObject / Component pointers within one call only; keep a Ref<T> across calls.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/OwnedList.h"
#include "engine/scene/Transform.h"
#include "engine/scene/WatchTable.h"
#include "engine/types/Types.h"

namespace engine {

class Scene;

// ---- 1. SceneObject ---------------------------------------------------------------------

class SceneObject : public Object {
    struct Passkey {};

public:
    // A new active object, at the root of the active scene or as the last child of `parent`
    // (with an identity local pose).
    static SceneObject* Create(std::string name = "New Object", Transform* parent = nullptr);
    static SceneObject* Create(std::string name, Scene& scene);
    // The same with a Transform subclass (RectTransform) as its transform.
    template <class T>
        requires std::is_base_of_v<Transform, T>
    static SceneObject* CreateWith(std::string name, Transform* parent = nullptr) {
        SceneObject* o = Create(std::move(name), parent);
        auto transform = std::make_unique<T>();
        static_cast<Component*>(transform.get())->frameCallbacks_ = detail::FrameCallbacksOf<T>();
        o->ReplaceTransform(std::move(transform));
        return o;
    }

    SceneObject(Passkey, std::string name);
    ~SceneObject() override;

    std::string tag = "Untagged";
    bool CompareTag(std::string_view t) const { return tag == t; }

    int layer() const { return layer_; }
    // 0..31; other values are refused with an error.
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    // A slot in one compact table (WatchTable.h) whose version changes whenever the object's
    // activeInHierarchy or layer changes or its destruction begins, and when it goes: a system
    // that reads these of many objects at every step (physics) reads them again only then.
    std::uint32_t StateWatchSlot();
    static std::uint64_t WatchedState(std::uint32_t slot) { return stateTable_.Get(slot); }
    // Changes whenever any object moves to another parent or to another place among its
    // siblings, or gets another transform: a reader that caches where things sit in the tree
    // (the interface's hit test) builds again only then.
    static std::uint64_t hierarchyVersion() { return hierarchyVersion_; }

    Transform* transform() const { return transform_; }
    SceneObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    SceneObject* GetChild(std::size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    // The scene of the object's root.
    Scene* scene() const;
    // Kept across scene changes (DontDestroyOnLoad).
    bool isPersistent() const;
    // True from the start of its destruction (callbacks may still be running).
    bool isDestroying() const { return destroying_; }

    // Adds a component; OnCreate (and OnEnabled) run inside when the object is active. Null
    // on an object being destroyed, and null when the component or its object was destroyed
    // by its own creation (a destroy asked for from inside OnCreate or OnEnabled waits until
    // they have returned, and then takes effect before AddComponent returns).
    template <class T, class... Args>
        requires std::is_base_of_v<Component, T>
    T* AddComponent(Args&&... args) {
        Types::EnsureImplicit<T>();
        if (destroying_) return nullptr;
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        static_cast<Component*>(raw)->frameCallbacks_ = detail::FrameCallbacksOf<T>();
        return Attach(std::move(component)) ? raw : nullptr;
    }
    // By registered type name (an allowlist: unknown or non-component names log an error and
    // add nothing).
    Component* AddComponent(std::string_view typeName);
    Component* AddComponent(const TypeInfo& type);
    // Puts a Transform subclass in place of the current transform, keeping pose and hierarchy.
    Transform* ReplaceTransform(std::unique_ptr<Transform> transform);

    std::size_t componentCount() const { return components_.size(); }
    Component* GetComponentAt(std::size_t index) const {
        return index < components_.size() ? components_[index].get() : nullptr;
    }

    // ---- look-ups; T may be any base class or interface.
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // The object itself, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    // The object itself first, then its children depth-first in hierarchy order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }

private:
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend struct detail::World;
    friend struct detail::Lifecycle;

    // False when the component did not survive its creation.
    bool Attach(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;

    std::vector<std::unique_ptr<Component>> components_;
    detail::OwnedList<SceneObject> children_;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // roots only
    Transform* transform_ = nullptr;
    std::size_t listIndex_ = static_cast<std::size_t>(-1);
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    // The state watch: StateChanged gives the slot a new version.
    void StateChanged();
    std::uint32_t stateSlot_ = 0;  // 0: none
    static inline detail::WatchTable stateTable_;
    static inline std::uint64_t hierarchyVersion_ = 1;
};

// ---- 2. Component look-ups --------------------------------------------------------------

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
        if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!includeInactive && !o->activeInHierarchy_) continue;
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    CollectInChildren(out, includeInactive);
}

template <class T>
void SceneObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents(out);
    for (const auto& child : children_) child->CollectInChildren(out, includeInactive);
}

template <class T>
T* Component::GetComponent() const {
    return sceneObject_ ? sceneObject_->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return sceneObject_ ? sceneObject_->GetComponents<T>() : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return sceneObject_ ? sceneObject_->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return sceneObject_ ? sceneObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return sceneObject_ ? sceneObject_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}

}  // namespace engine
