#pragma once
// The checks a physics component makes at every push to learn whether anything it pushed has
// changed, written inline over the scene's own fields: a push asks them of every body and
// collider at every step, so they must cost a few loads each, not calls.

#include <algorithm>
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine::physics_push {

// What a push read of its object when the object's state watch last moved: while the watch
// holds, these still stand and the object itself need not be read.
struct ObjectView {
    std::uint32_t slot = 0;  // the object's, in its state watch table
    std::uint64_t seen = 0;
    bool present = false;  // neither destroyed nor on its way out
    bool active = false;   // activeInHierarchy
    int layer = 0;
};

inline const ObjectView& Watch(const SceneObject& object, ObjectView& view) {
    if (view.slot != 0 && SceneObject::WatchedState(view.slot) == view.seen) return view;
    SceneObject& watched = const_cast<SceneObject&>(object);
    view.slot = watched.StateWatchSlot();
    view.seen = SceneObject::WatchedState(view.slot);
    view.present = !object.isDestroying() && !object.IsDestroyRequested();
    view.active = object.activeInHierarchy();
    view.layer = object.layer();
    return view;
}

// The component's object is active in the hierarchy and neither it nor the object is on its
// way out. `needsEnabled`: colliders take part only while enabled; a body ignores its own flag.
inline bool Live(const Component& component, const ObjectView& object, bool needsEnabled) {
    if (component.IsDestroyRequested() || !object.present) return false;
    return needsEnabled ? component.isActiveAndEnabled() : object.active;
}

inline bool Live(const Component& component, const SceneObject* object, bool needsEnabled) {
    if (!object || component.IsDestroyRequested() || object->isDestroying() || object->IsDestroyRequested()) {
        return false;
    }
    return needsEnabled ? component.isActiveAndEnabled() : object->activeInHierarchy();
}

// Transform::worldVersion, as the newest version on the way up to the root.
inline std::uint64_t WorldVersion(const SceneObject* object) {
    const Transform* own = object->transform();
    std::uint64_t newest = own ? own->version() : 0;
    for (const SceneObject* o = object->parent(); o; o = o->parent()) {
        if (const Transform* t = o->transform()) newest = std::max(newest, t->version());
    }
    return newest;
}

// What a reader keeps to learn cheaply whether its object's world pose may have moved.
struct PoseWatch {
    std::uint32_t slot = 0;  // the transform's, in its watch table
    bool root = false;       // the object had no parent when the version was last read
};

// WorldVersion, for a reader that last saw `seen`: while the object is a root, one load from
// the transforms' watch table tells that nothing moved, without reading the object or its
// transform (a new parent would have given the transform a new version). The watch is
// refreshed whenever the version moved on.
inline std::uint64_t WatchedWorldVersion(const SceneObject* object, PoseWatch& watch, std::uint64_t seen) {
    if (watch.root && watch.slot != 0 && Transform::WatchedVersion(watch.slot) == seen) return seen;
    watch.root = object->parent() == nullptr;
    Transform* own = object->transform();
    if (watch.root && own) watch.slot = own->WatchSlot();
    return WorldVersion(object);
}

}  // namespace engine::physics_push
