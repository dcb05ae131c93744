#pragma once
// VisualiserData: draws one mesh at a list of placements by instanced drawing, one draw per
// material slot (split into batches the engine can take in one call). Each placement is a
// local matrix inside a world matrix, so items can be laid out relative to a moving owner.

#include <memory>
#include <span>
#include <vector>

#include "engine/math/Matrix4x4.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

class VisualiserData {
public:
    struct MeshData {
        std::shared_ptr<engine::Mesh> mesh;
        // One per sub-mesh.
        std::vector<std::shared_ptr<engine::Material>> materials;
    };

    struct PositionData {
        engine::Matrix4x4 localMatrix;
        engine::Matrix4x4 worldMatrix;
    };

    // One instanced draw per material slot with worldMatrix x localMatrix of every entry.
    static void Render(const MeshData& meshData, std::span<const PositionData> positions);

    // One instanced draw of `matrices`, split into batches of at most the engine's limit per
    // call. An empty set still issues its one (empty) draw.
    static void DrawInstancedInBatches(const std::shared_ptr<engine::Mesh>& mesh, int subMesh,
                                       const std::shared_ptr<engine::Material>& material,
                                       std::span<const engine::Matrix4x4> matrices);
};
