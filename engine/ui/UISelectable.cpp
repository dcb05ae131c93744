/*
 * Keeps the pressed state and the usability test that controls share, and registers the pointer
 * interfaces they implement. A button's pointer click goes through Click, so both routes meet the
 * same IsInteractable check before onClick is raised.
 */
#include "engine/ui/UISelectable.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

ENGINE_REGISTER(engine::IPointerDownHandler);
ENGINE_REGISTER(engine::IPointerUpHandler);
ENGINE_REGISTER(engine::IPointerClickHandler);
ENGINE_REGISTER(engine::IBeginDragHandler);
ENGINE_REGISTER(engine::IDragHandler);
ENGINE_REGISTER(engine::IEndDragHandler);
ENGINE_REGISTER(engine::UISelectable, engine::Component, engine::IPointerDownHandler, engine::IPointerUpHandler);
ENGINE_REGISTER(engine::UIButton, engine::UISelectable, engine::IPointerClickHandler);

namespace engine {

bool UISelectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(sceneObject());
}

void UISelectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) pressed_ = true;
}

// Cleared without asking IsInteractable, so a control made unusable while held does not stay
// pressed.
void UISelectable::OnPointerUp(PointerEventData&) { pressed_ = false; }

void UISelectable::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("interactable", interactable);
    v("targetGraphic", targetGraphic);
}

bool UIButton::Click() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

void UIButton::OnPointerClick(PointerEventData&) { Click(); }

}  // namespace engine
