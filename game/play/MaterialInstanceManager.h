#pragma once
// MaterialInstanceManager: one shared copy per source material, so the objects laid out on a
// level share their materials (and draw instanced) without ever changing the source asset.
// The map keeps its copies for the whole run.

#include <memory>

namespace engine {
class Material;
}

class MaterialInstanceManager {
public:
    // The copy made for `source` the first time it was asked for; null for a null source.
    static std::shared_ptr<engine::Material> GetMaterial(const std::shared_ptr<engine::Material>& source);
    // Forgets every copy (tests).
    static void Clear();
};
