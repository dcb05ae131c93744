#pragma once
// UIBaseScreenEx: a screen that also switches two lists of scene objects: `sceneObjects` are
// active exactly while the screen is shown, `inverseSceneObjects` exactly while it is hidden.
// Only Show() and the hide-finished event switch them; the other forms of showing and hiding
// are inherited unchanged, so an instant hide leaves the lists as Show() set them.

#include <vector>

#include "engine/core/Ref.h"
#include "framework/ui/UIBaseScreen.h"

class UIBaseScreenEx : public UIBaseScreen {
public:
    std::vector<engine::Ref<engine::SceneObject>> sceneObjects;
    std::vector<engine::Ref<engine::SceneObject>> inverseSceneObjects;

    using UIBaseScreen::Show;
    void Show() override;
    void OnHideAnimationFinished() override;

    void OnCreate() override;
    void Fields(engine::FieldVisitor& v) override;
};
