#pragma once
// MeshFilter: gives its scene object a mesh for the MeshRenderer beside it to draw.
//
// sharedMesh is the mesh as assigned, possibly shared with other filters. mesh() is this
// filter's own mesh: the first call copies the shared mesh (named name + " Instance") and makes
// the copy the shared mesh from then on, so changes to it touch no other object.

#include <memory>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshFilter : public Component {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return sharedMesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { sharedMesh_ = std::move(mesh); }

    // This filter's own copy, made on first use (a new empty mesh when there is none).
    const std::shared_ptr<Mesh>& mesh();
    // Takes `mesh` as this filter's own mesh (no copy).
    void SetMesh(std::shared_ptr<Mesh> mesh);

    void Fields(FieldVisitor& v) override;

private:
    std::shared_ptr<Mesh> sharedMesh_;
    std::weak_ptr<Mesh> ownMesh_;
};

}  // namespace engine
