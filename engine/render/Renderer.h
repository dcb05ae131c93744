#pragma once
// Renderer: what every drawn component has: materials (one per sub-mesh), the shadow and probe
// switches, and world bounds. MeshRenderer draws the mesh of the MeshFilter beside it;
// SkinnedMeshRenderer holds an animated mesh that can be baked into a static one.
//
// Sections:
//   1. Enums
//   2. Renderer (materials, own copies, bounds)
//   3. MeshRenderer, SkinnedMeshRenderer
//
// Shared and own materials: sharedMaterials are the materials as assigned, possibly shared
// with other renderers. material() / materials() give this renderer's own copies: the first
// use copies the shared material of that slot (named name + " (Instance)") and puts the copy
// in the slot, so changes to it touch no other renderer. A material assigned with SetMaterial
// counts as this renderer's own (no copy is made of it). Replacing a slot with
// SetSharedMaterial(s) ends its ownership: the next material() copies again.

#include <memory>
#include <span>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

// ---- 1. Enums ---------------------------------------------------------------------------

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };
enum class LightProbeUsage { Off, BlendProbes, UseProxyVolume, CustomProvided };
enum class ReflectionProbeUsage { Off, BlendProbes, BlendProbesAndSkybox, Simple };

std::span<const EnumEntry> EnumNamesOf(ShadowCastingMode);
std::span<const EnumEntry> EnumNamesOf(LightProbeUsage);
std::span<const EnumEntry> EnumNamesOf(ReflectionProbeUsage);

// ---- 2. Renderer ------------------------------------------------------------------------

class Renderer : public Component {
public:
    // The first slot (null when there is none).
    std::shared_ptr<Material> sharedMaterial() const;
    // Sets the first slot (making one when there is none).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return sharedMaterials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

    // This renderer's own copy of the first slot, made on first use. With no material at all a
    // new standard material is made, so `renderer->material()->SetColor(...)` is always safe.
    std::shared_ptr<Material> material();
    // Own copies of every slot.
    std::vector<std::shared_ptr<Material>> materials();
    // Takes `material` into the first slot as this renderer's own.
    void SetMaterial(std::shared_ptr<Material> material);
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;
    ReflectionProbeUsage reflectionProbeUsage = ReflectionProbeUsage::BlendProbes;
    int sortingOrder = 0;

    // The drawn geometry's box in the object's own space; subclasses say what they draw.
    virtual Bounds localBounds() const;
    // The axis-aligned world box around the transformed local bounds.
    Bounds bounds() const;

    void Fields(FieldVisitor& v) override;

private:
    std::shared_ptr<Material> OwnSlot(std::size_t slot);

    std::vector<std::shared_ptr<Material>> sharedMaterials_;
    // Which slots hold this renderer's own copy (weak: the slot itself keeps it alive).
    std::vector<std::weak_ptr<Material>> ownMaterials_;
};

// ---- 3. MeshRenderer, SkinnedMeshRenderer -----------------------------------------------

// Draws the shared mesh of the object's MeshFilter, sub-mesh i with material slot i.
class MeshRenderer : public Renderer {
public:
    // The mesh it draws: the sibling MeshFilter's shared mesh, or null.
    std::shared_ptr<Mesh> drawnMesh() const;
    Bounds localBounds() const override;
};

// An animated mesh. There is no skinning here: the mesh is drawn and baked in its bind pose.
class SkinnedMeshRenderer : public Renderer {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return sharedMesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { sharedMesh_ = std::move(mesh); }
    // Writes the current pose into `target` (vertices, normals, uv, colours, sub-meshes).
    void BakeMesh(Mesh& target) const;

    Bounds localBounds() const override;
    void Fields(FieldVisitor& v) override;

private:
    std::shared_ptr<Mesh> sharedMesh_;
};

}  // namespace engine
