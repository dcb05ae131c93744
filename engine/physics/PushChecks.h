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

// The component's object is active in the hierarchy and neither it nor the object is on its
// way out. `needsEnabled`: colliders take part only while enabled; a body ignores its own flag.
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

// WorldVersion, for a reader that last saw `seen`: while the object is a root, one load from
// the transforms' watch table tells that nothing moved, without reading the transform. `slot`
// is the reader's own, refreshed whenever the version moved on.
inline std::uint64_t WatchedWorldVersion(const SceneObject* object, std::uint32_t& slot, std::uint64_t seen) {
    const bool root = object->parent() == nullptr;
    if (root && slot != 0 && Transform::WatchedVersion(slot) == seen) return seen;
    Transform* own = object->transform();
    if (root && own) slot = own->WatchSlot();
    return WorldVersion(object);
}

}  // namespace engine::physics_push
