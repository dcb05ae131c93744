#pragma once
// SafeArea: a layout element that keeps what it holds inside the screen's safe area (clear of
// notches and rounded corners). Layout documents declare it by its type name, "SafeArea". It
// grows and shrinks to fill its parent; on every geometry change it lets pointer events through
// and sets its margins from the screen's safe area, converted to the panel's units.

#include "engine/ui/UIElementTree.h"

namespace Mirelo::CrossPromo::InteractiveIconsUI {

class SafeArea : public engine::UIElement {
public:
    static constexpr const char* TypeName = "SafeArea";

    SafeArea();

    // Sets the margins from the screen's safe area now; an element outside every panel keeps
    // its margins.
    void ApplySafeArea();
};

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
