#include "framework/drawing/VisualiserData.h"

#include <algorithm>

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

void VisualiserData::DrawInstancedInBatches(const std::shared_ptr<engine::Mesh>& mesh, int subMesh,
                                            const std::shared_ptr<engine::Material>& material,
                                            std::span<const engine::Matrix4x4> matrices) {
    constexpr std::size_t batch = engine::Graphics::kMaxInstancesPerDraw;
    std::size_t start = 0;
    do {
        const std::size_t n = std::min(batch, matrices.size() - start);
        engine::Graphics::DrawMeshInstanced(mesh, subMesh, material, matrices.subspan(start, n));
        start += n;
    } while (start < matrices.size());
}

void VisualiserData::Render(const MeshData& meshData, std::span<const PositionData> positions) {
    if (!meshData.mesh) return;
    // Rebuilt on every call from the current placements; the buffer keeps its storage, so a
    // steady set of items draws without allocating once warm. Main thread only.
    static std::vector<engine::Matrix4x4> matrices;
    matrices.clear();
    matrices.reserve(positions.size());
    for (const PositionData& p : positions) matrices.push_back(p.worldMatrix * p.localMatrix);
    for (std::size_t s = 0; s < meshData.materials.size(); ++s)
        DrawInstancedInBatches(meshData.mesh, static_cast<int>(s), meshData.materials[s], matrices);
}
