/*
 * Keeps one registry of shaders keyed by name; a shader is made on first lookup with a queue
 * chosen from its name, and Standard goes through the same path.
 */
#include "engine/render/Shader.h"

#include <map>
#include <memory>

namespace engine {

namespace {

// Matches the marker anywhere, case-sensitively: "UI/Default" gives 3000, "Standard" 2000.
int DefaultQueueFor(std::string_view name) {
    for (std::string_view marker : {"Transparent", "UI/", "Sprites/", "Particles/"}) {
        if (name.find(marker) != std::string_view::npos) return RenderQueue::Transparent;
    }
    return RenderQueue::Geometry;
}

}  // namespace

Shader* Shader::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    static std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders;
    auto it = shaders.find(name);
    if (it != shaders.end()) return it->second.get();
    // The queue is fixed here; later lookups return this same object.
    auto shader = std::make_unique<Shader>(std::string(name), DefaultQueueFor(name));
    Shader* raw = shader.get();
    shaders.emplace(std::string(name), std::move(shader));
    return raw;
}

Shader* Shader::Standard() {
    static Shader* standard = Find("Standard");
    return standard;
}

}  // namespace engine
