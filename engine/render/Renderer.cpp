/*
 * Keeps a renderer's material slots and computes its world bounds from the local box its subclass
 * supplies. Ownership of a material is not a flag but a comparison: a slot is the renderer's own
 * when the weak pointer at the same index in ownMaterials_ locks to the very material in the slot.
 * The shared setters can therefore leave ownMaterials_ alone, since an outdated entry no longer
 * matches. Both material() and materials() go through OwnSlot, which copies on a mismatch.
 */
#include "engine/render/Renderer.h"

#include "engine/render/MeshFilter.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::Renderer, engine::Component);
ENGINE_REGISTER(engine::MeshRenderer, engine::Renderer);
ENGINE_REGISTER(engine::SkinnedMeshRenderer, engine::Renderer);

namespace engine {

// ---- 1. Enums ---------------------------------------------------------------------------

std::span<const EnumEntry> EnumNamesOf(ShadowCastingMode) {
    static constexpr EnumEntry names[] = {{"Off", 0}, {"On", 1}, {"TwoSided", 2}, {"ShadowsOnly", 3}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(LightProbeUsage) {
    static constexpr EnumEntry names[] = {{"Off", 0}, {"BlendProbes", 1}, {"UseProxyVolume", 2}, {"CustomProvided", 3}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(ReflectionProbeUsage) {
    static constexpr EnumEntry names[] = {{"Off", 0}, {"BlendProbes", 1}, {"BlendProbesAndSkybox", 2}, {"Simple", 3}};
    return names;
}

// ---- 2. Renderer ------------------------------------------------------------------------

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials_.empty() ? nullptr : sharedMaterials_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (sharedMaterials_.empty()) sharedMaterials_.resize(1);
    sharedMaterials_[0] = std::move(material);
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    sharedMaterials_ = std::move(materials);
}

// `slot` must be below sharedMaterials_.size(); material() makes a first slot to ensure this, and
// materials() loops over the existing ones.
std::shared_ptr<Material> Renderer::OwnSlot(std::size_t slot) {
    // Grows only, so ownMaterials_ may be longer than the slots but has an entry for each of them.
    if (ownMaterials_.size() < sharedMaterials_.size()) ownMaterials_.resize(sharedMaterials_.size());
    std::shared_ptr<Material>& current = sharedMaterials_[slot];
    // The null test matters: an unset weak pointer locks to null and would match an empty slot,
    // returning null instead of a new material.
    if (current && ownMaterials_[slot].lock() == current) return current;
    std::shared_ptr<Material> copy;
    if (current) {
        copy = std::make_shared<Material>(*current);
        copy->name = current->name + " (Instance)";
    } else {
        copy = std::make_shared<Material>();
        copy->name = "Default-Material (Instance)";
    }
    // `current` is a reference into sharedMaterials_, so this puts the copy in the slot, which
    // then keeps it alive.
    current = copy;
    ownMaterials_[slot] = copy;
    return copy;
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials_.empty()) sharedMaterials_.resize(1);
    return OwnSlot(0);
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    // With no slots the result is empty, unlike material(), which makes one. The returned vector
    // is a copy, so changing its elements does not change the slots.
    for (std::size_t i = 0; i < sharedMaterials_.size(); ++i) OwnSlot(i);
    return sharedMaterials_;
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
    SetSharedMaterial(std::move(material));
    if (ownMaterials_.empty()) ownMaterials_.resize(1);
    // Read back from the slot because `material` has been moved from; the call above made sure
    // that slot 0 exists.
    ownMaterials_[0] = sharedMaterials_[0];
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    sharedMaterials_ = std::move(materials);
    ownMaterials_.assign(sharedMaterials_.begin(), sharedMaterials_.end());
}

Bounds Renderer::localBounds() const { return Bounds(); }

// Transforms all eight corners, since a rotation can make any of them the outermost. A box with
// extents of 1 turned 45 degrees about z reaches about 1.41 along x and y.
Bounds Renderer::bounds() const {
    Bounds local = localBounds();
    Matrix4x4 m = transform()->localToWorldMatrix();
    Vector3 c = local.center, e = local.extents;
    Vector3 first = m.MultiplyPoint3x4(c - e);
    // Starts as a point at the first corner, so the world origin is not drawn into the box.
    Bounds world(first, Vector3::zero());
    for (int i = 1; i < 8; ++i) {
        // The three bits of i choose the signs: i = 5 (binary 101) gives +x, -y, +z. The loop
        // starts at 1 because 0 is the corner already taken.
        Vector3 corner(i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z);
        world.Encapsulate(m.MultiplyPoint3x4(c + corner));
    }
    return world;
}

void Renderer::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("sharedMaterials", sharedMaterials_);
    v("shadowCastingMode", shadowCastingMode);
    v("receiveShadows", receiveShadows);
    v("lightProbeUsage", lightProbeUsage);
    v("reflectionProbeUsage", reflectionProbeUsage);
    v("sortingOrder", sortingOrder);
}

// ---- 3. MeshRenderer, SkinnedMeshRenderer -----------------------------------------------

std::shared_ptr<Mesh> MeshRenderer::drawnMesh() const {
    // Looked up on each call, so a filter that was given another mesh is followed without any
    // notification.
    MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->sharedMesh() : nullptr;
}

Bounds MeshRenderer::localBounds() const {
    std::shared_ptr<Mesh> mesh = drawnMesh();
    return mesh ? mesh->bounds() : Bounds();
}

// Copies through the checked setters, so their order matters. With no source mesh the target is
// left untouched.
void SkinnedMeshRenderer::BakeMesh(Mesh& target) const {
    // Baking a mesh into itself would clear the source before it is read.
    if (!sharedMesh_ || sharedMesh_.get() == &target) return;
    target.Clear();
    const Mesh& source = *sharedMesh_;
    // Set before the vertices, or a target left at UInt16 would refuse a source of more than
    // 65536.
    target.indexFormat = source.indexFormat;
    // Goes before the attributes and indices, which are checked against the target's new vertex
    // count.
    target.SetVertices(source.vertices());
    target.SetNormals(source.normals());
    target.SetUVs(source.uv());
    target.SetColors(source.colors());
    // SetTriangles refuses a sub-mesh that does not exist, so the slots are made first.
    target.SetSubMeshCount(source.subMeshCount());
    for (int s = 0; s < source.subMeshCount(); ++s) target.SetTriangles(source.GetTriangles(s), s, false);
    // The box comes from the vertices, so one set on the source with SetBounds is not carried
    // over.
    target.RecalculateBounds();
}

Bounds SkinnedMeshRenderer::localBounds() const { return sharedMesh_ ? sharedMesh_->bounds() : Bounds(); }

void SkinnedMeshRenderer::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("sharedMesh", sharedMesh_);
}

}  // namespace engine
