#pragma once
// ComponentSnapshot: handles to an object's components, taken before calling into them, since
// a handler may add, destroy or deactivate things while the walk is under way. The lists come
// from a pool, one per nesting depth (a handler that sends another event takes the next one),
// and keep their capacity, so taking a snapshot allocates nothing once the pool is warm.
//
// Main thread only (the pool is per thread all the same, so a stray use elsewhere is safe).

#include <cstddef>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Component;
class SceneObject;

class ComponentSnapshot {
public:
    ComponentSnapshot();
    ~ComponentSnapshot();
    ComponentSnapshot(const ComponentSnapshot&) = delete;
    ComponentSnapshot& operator=(const ComponentSnapshot&) = delete;

    // Appends a handle to each of the object's components, in order.
    void Add(const SceneObject* object);

    auto begin() const { return list_->begin(); }
    auto end() const { return list_->end(); }
    std::size_t size() const { return list_->size(); }

private:
    std::vector<Ref<Component>>* list_;
};

}  // namespace engine
