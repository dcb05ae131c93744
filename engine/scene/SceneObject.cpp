/*
 * Builds scene objects, maintains their components and tears them down. Each object is owned by
 * its parent or, as a root, by a scene, and owns its children and components in turn; component 0
 * is its transform. New parts are linked and registered with the World before they are activated,
 * so their callbacks see a complete place in the hierarchy. Changes of watched state are published
 * as version numbers in a shared table.
 */
#include "engine/scene/SceneObject.h"

#include "engine/log/Debug.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine {

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    auto owned = std::make_unique<SceneObject>(Passkey{}, std::move(name));
    SceneObject* o = owned.get();
    SceneObject* p = parent ? parent->sceneObject() : nullptr;
    if (p && p->destroying_) {
        Debug::LogWarning("\"" + o->name + "\" was made at the root: its parent \"" + p->name + "\" is being destroyed");
        p = nullptr;
    }
    if (p) {
        o->parent_ = p;
        // Taken from the parent before activation, so a child made under an inactive parent starts
        // inactive.
        o->activeInHierarchy_ = p->activeInHierarchy_;
        p->children_.push_back(std::move(owned));
    } else {
        // Only a root gets scene_ and an entry in a scene's root list.
        Scene& scene = SceneManager::GetActiveScene();
        o->scene_ = &scene;
        scene.roots_.push_back(std::move(owned));
    }
    detail::Lifecycle::ActivateComponent(o->transform_);
    return o;
}

// Made in the active scene first, then moved. If the move is refused, as for an unloaded scene,
// the object stays in the active one.
SceneObject* SceneObject::Create(std::string name, Scene& scene) {
    SceneObject* o = Create(std::move(name));
    if (&scene != o->scene_) SceneManager::MoveObjectToScene(o, scene);
    return o;
}

SceneObject::SceneObject(Passkey, std::string objectName) {
    name = std::move(objectName);
    detail::TheWorld().Register(this);
    auto t = std::make_unique<Transform>();
    t->frameCallbacks_ = detail::FrameCallbacksOf<Transform>();
    transform_ = t.get();
    t->sceneObject_ = this;
    components_.push_back(std::move(t));
    detail::TheWorld().Register(transform_);
}

SceneObject::~SceneObject() {
    // Children before components, and the transform last, so nothing outlives what it sits on.
    while (!children_.empty()) {
        // Moved out and popped before it is freed at the end of the loop body, so the list no
        // longer holds the child while its destructor runs.
        std::unique_ptr<SceneObject> child = std::move(children_.back());
        children_.pop_back();
    }
    while (!components_.empty()) {
        std::unique_ptr<Component> c = std::move(components_.back());
        components_.pop_back();
    }
    detail::TheWorld().Unregister(this);
    if (stateSlot_ != 0) stateTable_.Release(stateSlot_, Transform::NextVersion());
}

// Slot 0 means that nobody watches this object. A slot is taken on the first request, and objects
// never asked for one skip the table updates.
std::uint32_t SceneObject::StateWatchSlot() {
    if (stateSlot_ == 0) stateSlot_ = stateTable_.Acquire(Transform::NextVersion());
    return stateSlot_;
}

void SceneObject::StateChanged() {
    if (stateSlot_ != 0) stateTable_.Set(stateSlot_, Transform::NextVersion());
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Debug::LogError("A layer must be between 0 and 31; \"" + name + "\" keeps layer " + std::to_string(layer_));
        return;
    }
    if (layer_ == layer) return;
    layer_ = layer;
    StateChanged();
}

// Changes only the object's own flag; RefreshActive then brings the hierarchy's state in line with
// it.
void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    detail::Lifecycle::RefreshActive(this);
}

// Walks to the root, because a child's own scene_ is not kept up to date when its root moves.
Scene* SceneObject::scene() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->scene_;
}

bool SceneObject::isPersistent() const {
    const Scene* s = scene();
    return s && s == detail::TheWorld().persistent;
}

// Returns false when the component was destroyed by its own creation callbacks. The reference is
// tested after the busy scope has ended, once the held-back destroys could run; the raw pointer
// must not be used after a false result.
bool SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    Ref<Component> alive(raw);
    raw->sceneObject_ = this;
    components_.push_back(std::move(component));
    detail::TheWorld().Register(raw);
    {
        // Destroys asked for by the creation callbacks wait until they have returned.
        detail::BusyScope creating;
        detail::Lifecycle::ActivateComponent(raw);
    }
    return static_cast<bool>(alive);
}

Component* SceneObject::AddComponent(std::string_view typeName) {
    const TypeInfo* info = Types::Find(typeName);
    if (!info) {
        Debug::LogError("Unknown component type \"" + std::string(typeName) + "\": nothing was added to \"" + name + "\"");
        return nullptr;
    }
    return AddComponent(*info);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (destroying_) return nullptr;
    std::unique_ptr<Object> made = Types::CreateObject(type);
    auto* component = dynamic_cast<Component*>(made.get());
    // A Transform is refused because the object already has one; ReplaceTransform is the way to
    // change it. On this path `made` still owns the object and frees it.
    if (!component || dynamic_cast<Transform*>(component)) {
        Debug::LogError("Type " + type.fullName + " cannot be added as a component to \"" + name + "\"");
        return nullptr;
    }
    made.release();
    // Set before Attach, which activates the component.
    component->frameCallbacks_ = type.frameCallbacks;
    return Attach(std::unique_ptr<Component>(component)) ? component : nullptr;
}

// Swaps the transform in slot 0 and keeps the local pose. Parent and child links are between scene
// objects, so they need no update, but pointers to the old transform become invalid. Without a new
// transform, or during destruction, the current one is returned.
Transform* SceneObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    if (!t || destroying_) return transform_;
    Transform* old = transform_;
    t->localPosition_ = old->localPosition_;
    t->localRotation_ = old->localRotation_;
    t->localScale_ = old->localScale_;
    t->Changed();
    t->sceneObject_ = this;
    Transform* raw = t.get();
    // Keeps the old transform alive until the new one is in place and registered, so transform_
    // does not point to freed memory in between.
    std::unique_ptr<Component> previous = std::move(components_.front());
    components_.front() = std::move(t);
    transform_ = raw;
    ++hierarchyVersion_;
    detail::TheWorld().Register(raw);
    previous.reset();
    detail::Lifecycle::ActivateComponent(raw);
    return raw;
}

}  // namespace engine
