#pragma once

// A model object for templates in tests: drawn with the given mesh and material, kept
// inactive as templates are.

#include <memory>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"

namespace engine::testing {

inline SceneObject* MakeInactiveModel(const std::string& name, const std::shared_ptr<Mesh>& mesh,
                                      const std::shared_ptr<Material>& material) {
    SceneObject* model = SceneObject::Create(name);
    model->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    model->AddComponent<MeshRenderer>()->SetSharedMaterials({material});
    model->SetActive(false);
    return model;
}

}  // namespace engine::testing
