#include "framework/ui/UIBaseScreenEx.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(UIBaseScreenEx, UIBaseScreen);

namespace {

void SetAllActive(const std::vector<engine::Ref<engine::SceneObject>>& list, bool active) {
    for (const auto& ref : list)
        if (engine::SceneObject* o = ref.Get()) o->SetActive(active);
}

}  // namespace

void UIBaseScreenEx::OnCreate() {
    // The hidden-objects are left as the scene has them: only a show or a finished hide
    // switches them.
    SetAllActive(sceneObjects, !startHidden);
    UIBaseScreen::OnCreate();
}

void UIBaseScreenEx::Show() {
    SetAllActive(sceneObjects, true);
    SetAllActive(inverseSceneObjects, false);
    UIBaseScreen::Show();
}

void UIBaseScreenEx::OnHideAnimationFinished() {
    // A stale event (its hide was cancelled by a show) leaves the shown state alone.
    if (IsHideCancelledByShow()) return;
    SetAllActive(sceneObjects, false);
    SetAllActive(inverseSceneObjects, true);
    UIBaseScreen::OnHideAnimationFinished();
}

void UIBaseScreenEx::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("sceneObjects", sceneObjects);
    v("inverseSceneObjects", inverseSceneObjects);
}
