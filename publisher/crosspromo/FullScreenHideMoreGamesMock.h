#pragma once
// FullScreenHideMoreGamesMock: a stand-in for the native more-games page when there is none: a
// full-screen interface document (the UIElementTree on the same object) with one button. The
// object lives across scene loads; a click on the document's first button raises Clicked and
// destroys the object.

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Mirelo::CrossPromo::MockUI {

class FullScreenHideMoreGamesMock : public engine::Component {
public:
    engine::Event<> Clicked;

    void OnCreate() override;

private:
    void OnButtonClicked();
};

}  // namespace Mirelo::CrossPromo::MockUI
