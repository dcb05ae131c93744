/*
 * Wires the first button of a UI document to an event and then removes the whole object when it is
 * clicked.
 */
#include "publisher/crosspromo/FullScreenHideMoreGamesMock.h"

#include <vector>

#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/UIElementTree.h"
#include "publisher/core/logging/Log.h"

ENGINE_REGISTER(Mirelo::CrossPromo::MockUI::FullScreenHideMoreGamesMock, engine::Component);

namespace Mirelo::CrossPromo::MockUI {

void FullScreenHideMoreGamesMock::OnCreate() {
    engine::DontDestroyOnLoad(sceneObject());
    auto* document = sceneObject()->GetComponent<engine::UIElementTree>();
    std::vector<engine::UIElement*> buttons;
    if (document) buttons = document->root().QueryByType("Button");
    // Covers both a missing document and a document without buttons; the object then stays, with
    // nothing to close it.
    if (buttons.empty()) {
        Log::Error("[CP] The more-games stand-in has no button to close it with.");
        return;
    }
    // The handler holds a Ref and tests it, so it does not call into a component that is gone.
    engine::Ref<FullScreenHideMoreGamesMock> self(this);
    buttons.front()->RegisterClickCallback([self] {
        if (self) self->OnButtonClicked();
    });
}

void FullScreenHideMoreGamesMock::OnButtonClicked() {
    // Clicked comes before Destroy, so its handlers run before the object's removal is requested.
    Clicked.Invoke();
    engine::Destroy(sceneObject());
}

}  // namespace Mirelo::CrossPromo::MockUI
