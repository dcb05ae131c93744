#pragma once
// UIButtonAction: binds the button on its object to a named operation of a component, so that
// scene files can say what a button does ("OnClickGet" with "magnet" on the booster row). An
// operation the target does not list is an error in the log when the button is pressed.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

class UIButtonAction : public engine::Component {
public:
    engine::Ref<engine::Component> target;
    std::string method;
    std::string argument;

    void OnCreate() override;
    // What a click does; false when nothing was called.
    bool Invoke();

    void Fields(engine::FieldVisitor& v) override;
};
