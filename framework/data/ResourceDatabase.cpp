/*
 * Walks the resource list once at creation and logs a warning for an entry whose backpack model is
 * missing or holds no mesh renderer. These checks only report: no entry is changed or dropped, so
 * later code still meets the ones warned about. A separate diagnostic logs the outcomes of
 * comparing resource references with each other and with plain strings on either side.
 */
#include "framework/data/ResourceDatabase.h"

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Components::ResourceDatabase, engine::Component);

namespace Tavik::Components {

void ResourceDatabase::OnCreate() {
    BaseScriptableTypeDatabase::OnCreate();
    for (const engine::Ref<Resource>& entry : list) {
        Resource* resource = entry.Get();
        // An empty slot has no type to name in a warning, so it is passed over silently.
        if (!resource) continue;
        if (engine::SceneObject* model = resource->backpackModel.Get()) {
            std::vector<engine::MeshRenderer*> renderers = model->GetComponentsInChildren<engine::MeshRenderer>(true);
            if (renderers.empty())
                engine::Debug::LogWarning("WARNING: The resource '" + resource->type +
                                          "' has no meshes on its backpack model and is going to cause errors");
        } else if (resource->type != "NONE") {
            // Only the type NONE may lack a model without a warning; a model that is set is
            // checked for meshes whatever the type.
            engine::Debug::LogWarning("WARNING: The resource '" + resource->type +
                                      "' has no backpack model set and is going to cause errors");
        }
    }
}

void ResourceDatabase::TestComparisons() {
    using R = ResourceReference;
    auto log = [](bool result) { engine::Debug::Log(result ? "True" : "False"); };
    // The results are read by eye: six lines expected to log True follow this heading, and seven
    // expected to log False follow the next.
    engine::Debug::Log("Pass:");
    log(R("NONE") == "NONE");
    log("NONE" == R("NONE"));
    log(R("NONE") == R("NONE"));
    log(R("NONE") != R("NULL"));
    log("NONE" != R("NULL"));
    log(R("NULL") != "NONE");
    engine::Debug::Log("Fail:");
    log(R("NONE") == R("FAIL"));
    log(R("FAIL") != R("FAIL"));
    log(R("FAIL") == R("NONE"));
    log(R("NONE") == "FAIL");
    log("FAIL" == R("NONE"));
    log(R("NONE") != "NONE");
    log("NONE" != R("NONE"));
}

}  // namespace Tavik::Components
