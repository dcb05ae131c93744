/*
 * Fills the icon, amount text and model stack of a resource from the reference held by the base
 * class. A missing icon, label, stack or resource skips that part and leaves the rest working.
 */
#include "world/interaction/ResourceDisplay.h"

#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "framework/data/CurrencyUtil.h"
#include "framework/drawing/ObjectStackRenderer.h"

ENGINE_REGISTER(ResourceDisplay, engine::Component);

void ResourceDisplay::Fields(engine::FieldVisitor& v) {
    BaseQuantityDisplay::Fields(v);
    v("displayIcon", displayIcon);
    v("displayAmount", displayAmount);
}

void ResourceDisplay::Refresh() {
    BaseQuantityDisplay::Refresh();
    // The base refresh runs first, and without a set reference the icon keeps its present sprite.
    if (!isReferenceSet) return;
    if (engine::UIImage* icon = displayIcon.Get()) {
        if (Resource* kind = reference.data()) icon->sprite = kind->icon;
    }
}

void ResourceDisplay::SetDisplayAmount(double value) {
    if (engine::UIText* label = displayAmount.Get()) label->text = CurrencyUtil::Format(value, 2, "");
}

void ResourceDisplay::SetTextColor(engine::Color color) {
    if (engine::UIText* label = displayAmount.Get()) label->color = color;
}

// Mesh and materials are looked up separately, so a model with a mesh filter but no renderer
// changes the mesh and leaves the stack's materials as they were. Without a stack or a first world
// model nothing changes.
void ResourceDisplay::SetupModelStack() {
    ObjectStackRenderer* stack = modelStack.Get();
    Resource* kind = reference.data();
    engine::SceneObject* model = kind && !kind->worldModels.empty() ? kind->worldModels[0].Get() : nullptr;
    if (!stack || !model) return;
    if (auto* filter = model->GetComponentInChildren<engine::MeshFilter>(true)) stack->objectMesh = filter->sharedMesh();
    if (auto* renderer = model->GetComponentInChildren<engine::Renderer>(true))
        stack->objectMaterials = renderer->sharedMaterials();
}
