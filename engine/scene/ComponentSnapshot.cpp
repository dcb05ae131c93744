/*
 * Keeps a per-thread stack of component lists: each snapshot takes the list at the current depth
 * and gives it back on destruction, so snapshots must end in reverse order of creation.
 */
#include "engine/scene/ComponentSnapshot.h"

#include <memory>

#include "engine/scene/SceneObject.h"

namespace engine {

namespace {

// The lists by depth; a list's address stays put while deeper ones are added.
struct SnapshotPool {
    std::vector<std::unique_ptr<std::vector<Ref<Component>>>> lists;
    std::size_t depth = 0;
};

SnapshotPool& Pool() {
    thread_local SnapshotPool pool;
    return pool;
}

}  // namespace

ComponentSnapshot::ComponentSnapshot() {
    SnapshotPool& pool = Pool();
    // With depth 1 and one list, a nested snapshot adds lists[1] and raises depth to 2.
    if (pool.depth == pool.lists.size()) pool.lists.push_back(std::make_unique<std::vector<Ref<Component>>>());
    list_ = pool.lists[pool.depth++].get();
    list_->clear();
}

ComponentSnapshot::~ComponentSnapshot() {
    list_->clear();
    --Pool().depth;
}

void ComponentSnapshot::Add(const SceneObject* object) {
    if (!object) return;
    for (std::size_t i = 0; i < object->componentCount(); ++i) list_->emplace_back(object->GetComponentAt(i));
}

}  // namespace engine
