#pragma once
// UISelectable: the base of interface controls the player can use (buttons, toggles, sliders,
// input fields). A control is usable when its `interactable` flag is set, it is active and
// enabled, and no enabled canvas group above it turns interaction off.
//
// UIButton: raises `onClick` when clicked through the event system or by Click(), which tests
// and the autopilot use; either way only a usable button fires.

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Graphic;

class UISelectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    // The graphic that shows the control's state (its background, usually).
    Ref<Graphic> targetGraphic;

    bool IsInteractable() const;
    // Held down by a pointer that pressed on it.
    bool isPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnDisabled() override { pressed_ = false; }
    void Fields(FieldVisitor& v) override;

private:
    bool pressed_ = false;
};

class UIButton : public UISelectable, public IPointerClickHandler {
public:
    Event<> onClick;

    // Raises onClick when the button is usable; true when it fired.
    bool Click();

    void OnPointerClick(PointerEventData& data) override;
};

}  // namespace engine
