/*
 * Switches one canvas group on and off from the Shown and Hidden events of several child displays.
 * The displays are collected once at creation, and subscriptions last from OnEnabled to
 * OnDisabled. Any Shown turns the group on; a Hidden turns it off only when no display is left
 * visible.
 */
#include "publisher/crosspromo/IconContainer.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Mirelo::CrossPromo::InteractiveIconsUI::IconContainer, engine::Component);

namespace Mirelo::CrossPromo::InteractiveIconsUI {

void IconContainer::Fields(engine::FieldVisitor& v) { v("canvasGroup", canvasGroup); }

void IconContainer::OnCreate() {
    icons_.clear();
    for (auto* display : GetComponentsInChildren<InteractiveIconsUiSingleDisplay>(true)) icons_.emplace_back(display);
}

void IconContainer::OnEnabled() {
    listening_.clear();
    for (const auto& display : icons_) {
        if (!display) continue;
        // The display is kept beside its two subscriptions, so OnDisabled can remove each from the
        // object that issued it.
        listening_.push_back(
            {display, display->Shown.Add(this, [this](InteractiveIconsUiSingleDisplay& shown) { OnShown(shown); }),
             display->Hidden.Add(this, [this](InteractiveIconsUiSingleDisplay& hidden) { OnHidden(hidden); })});
    }
}

void IconContainer::OnDisabled() {
    for (const Listening& entry : listening_) {
        if (!entry.display) continue;
        entry.display->Shown.Remove(entry.shown);
        entry.display->Hidden.Remove(entry.hidden);
    }
    listening_.clear();
}

void IconContainer::SetGroup(bool visible) {
    if (!canvasGroup) return;
    canvasGroup->alpha = visible ? 1.0f : 0.0f;
    canvasGroup->interactable = visible;
}

void IconContainer::OnShown(InteractiveIconsUiSingleDisplay&) { SetGroup(true); }

void IconContainer::OnHidden(InteractiveIconsUiSingleDisplay&) {
    // With two displays visible, the first Hidden changes nothing and the second sets alpha to 0.
    // The sender is checked too, so it must already report itself as not visible when it raises
    // Hidden.
    for (const auto& display : icons_) {
        if (display && display->IsVisible()) return;
    }
    SetGroup(false);
}

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
