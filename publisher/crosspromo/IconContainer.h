#pragma once
// IconContainer: a group of single icon displays (its children) shown as one: the group is
// visible and interactive while any of its displays is visible.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "publisher/crosspromo/InteractiveIconsUiSingleDisplay.h"

namespace Mirelo::CrossPromo::InteractiveIconsUI {

class IconContainer : public engine::Component {
public:
    engine::Ref<engine::CanvasGroup> canvasGroup;

    // The displays among the children, read at creation.
    const std::vector<engine::Ref<InteractiveIconsUiSingleDisplay>>& Icons() const { return icons_; }

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnShown(InteractiveIconsUiSingleDisplay& display);
    void OnHidden(InteractiveIconsUiSingleDisplay& display);
    void SetGroup(bool visible);

    std::vector<engine::Ref<InteractiveIconsUiSingleDisplay>> icons_;
    struct Listening {
        engine::Ref<InteractiveIconsUiSingleDisplay> display;
        engine::Subscription shown;
        engine::Subscription hidden;
    };
    std::vector<Listening> listening_;
};

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
