#include "engine/animation/Methods.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {

struct MethodEntry {
    std::type_index type;
    Methods::Invoker invoker;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using MethodTable = std::unordered_map<std::string, std::vector<MethodEntry>, NameHash, std::equal_to<>>;

// Filled by static initialisers of every library, so it is made on first use.
MethodTable& Table() {
    static MethodTable table;
    return table;
}

// The entry that serves this component: the one registered for its exact class when there
// is one (a non-virtual operation of a derived class hides the base's), else the first one
// registered for a base it has.
const MethodEntry* Resolve(const Component& component, std::string_view name) {
    auto& table = Table();
    auto it = table.find(name);
    if (it == table.end()) return nullptr;
    const std::type_index exact(typeid(component));
    const MethodEntry* firstMatch = nullptr;
    auto& mutableComponent = const_cast<Component&>(component);
    for (const MethodEntry& entry : it->second) {
        if (entry.type == exact) return &entry;
        if (!firstMatch && entry.invoker(mutableComponent, nullptr)) firstMatch = &entry;
    }
    return firstMatch;
}

}  // namespace

void Methods::Add(std::type_index type, std::string name, Invoker invoker) {
    auto& entries = Table()[std::move(name)];
    for (MethodEntry& entry : entries) {
        if (entry.type == type) {
            entry.invoker = invoker;
            return;
        }
    }
    entries.push_back(MethodEntry{type, invoker});
}

bool Methods::Has(const Component& component, std::string_view name) { return Resolve(component, name) != nullptr; }

bool Methods::Invoke(Component& component, std::string_view name, const MethodArgument& argument) {
    const MethodEntry* entry = Resolve(component, name);
    if (!entry) return false;
    Guard(name, [&] { entry->invoker(component, &argument); });
    return true;
}

int Methods::InvokeOnObject(SceneObject& object, std::string_view name, const MethodArgument& argument) {
    // The operation may add or destroy components; walk by index and re-read the count, and
    // hold the object by handle in case the operation destroys it at once.
    Ref<SceneObject> self(&object);
    int called = 0;
    for (std::size_t i = 0; self && i < object.componentCount(); ++i) {
        Component* component = object.GetComponentAt(i);
        if (!component || component->isDestroying()) continue;
        if (Invoke(*component, name, argument)) ++called;
    }
    return called;
}

}  // namespace engine
