#pragma once
// JoystickSource: what the joystick-controlled player reads of an on-screen joystick. The
// game's joystick component derives from it; the character chain needs nothing else of it.
//
// joystickPosition: the pointer's displacement from where it was pressed, each axis in -1..1
// (x grows to the right, y upwards), (0, 0) once the press has ended.

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace Tavik::Core {

class JoystickSource : public engine::Component {
public:
    virtual engine::Vector2 joystickPosition() const = 0;
};

}  // namespace Tavik::Core
