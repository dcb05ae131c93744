#include "game/play/MaterialInstanceManager.h"

#include <map>

#include "engine/render/Material.h"

namespace {

// Keyed by the source's address; the weak handle tells a new material at a reused address
// from the one that was copied.
struct Entry {
    std::weak_ptr<engine::Material> source;
    std::shared_ptr<engine::Material> copy;
};

std::map<const engine::Material*, Entry>& Copies() {
    static std::map<const engine::Material*, Entry> copies;
    return copies;
}

}  // namespace

std::shared_ptr<engine::Material> MaterialInstanceManager::GetMaterial(const std::shared_ptr<engine::Material>& source) {
    if (!source) return nullptr;
    auto& copies = Copies();
    // A copy handed out earlier is its own shared copy.
    for (const auto& [key, entry] : copies)
        if (entry.copy == source) return source;
    auto it = copies.find(source.get());
    if (it != copies.end() && it->second.source.lock() == source) return it->second.copy;
    auto copy = std::make_shared<engine::Material>(*source);
    copy->name = source->name;
    copies[source.get()] = Entry{source, copy};
    return copy;
}

void MaterialInstanceManager::Clear() { Copies().clear(); }
