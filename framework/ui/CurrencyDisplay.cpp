/*
 * Fills in the currency-specific steps of BaseQuantityDisplay: writing and colouring the amount
 * label, and giving the model stack its mesh and materials. A missing label, stack, currency or
 * model turns the step concerned into a no-op.
 */
#include "framework/ui/CurrencyDisplay.h"

#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/types/Types.h"
#include "engine/ui/UIText.h"

ENGINE_REGISTER(CurrencyDisplay, engine::Component);

void CurrencyDisplay::Fields(engine::FieldVisitor& v) {
    BaseQuantityDisplay::Fields(v);
    v("displayAmount", displayAmount);
}

void CurrencyDisplay::SetDisplayAmount(double value) {
    if (engine::UIText* label = displayAmount.Get()) label->text = reference.Format(value);
}

void CurrencyDisplay::SetTextColor(engine::Color color) {
    if (engine::UIText* label = displayAmount.Get()) label->color = color;
}

void CurrencyDisplay::SetupModelStack() {
    ObjectStackRenderer* stack = modelStack.Get();
    Currency* currency = reference.data();
    engine::SceneObject* model = currency ? currency->worldModel.Get() : nullptr;
    if (!stack || !model) return;
    // Mesh and materials are taken independently: a model without a MeshFilter still supplies its
    // materials, and the stack keeps the mesh it had.
    if (auto* filter = model->GetComponent<engine::MeshFilter>()) stack->objectMesh = filter->sharedMesh();
    if (auto* renderer = model->GetComponent<engine::Renderer>()) stack->objectMaterials = renderer->sharedMaterials();
}
