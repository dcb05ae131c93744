/*
 * Keeps one mesh pointer plus a weak note of which mesh is its own, and swaps in a copy when
 * mesh() finds that the two differ.
 */
#include "engine/render/MeshFilter.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(engine::MeshFilter, engine::Component);

namespace engine {

const std::shared_ptr<Mesh>& MeshFilter::mesh() {
    // An expired or unset ownMesh_ locks to null and would equal a null sharedMesh_, so null is
    // tested separately.
    if (!sharedMesh_ || ownMesh_.lock() != sharedMesh_) {
        auto copy = sharedMesh_ ? std::make_shared<Mesh>(*sharedMesh_) : std::make_shared<Mesh>();
        if (sharedMesh_) copy->name = sharedMesh_->name + " Instance";
        sharedMesh_ = std::move(copy);
        ownMesh_ = sharedMesh_;
    }
    return sharedMesh_;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
    sharedMesh_ = std::move(mesh);
    ownMesh_ = sharedMesh_;
}

void MeshFilter::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("sharedMesh", sharedMesh_);
}

}  // namespace engine
