/*
 * Registers the abstract joystick component, which leaves joystickPosition to derived classes.
 */
#include "world/characters/JoystickSource.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::JoystickSource, engine::Component);
