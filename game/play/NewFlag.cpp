/*
 * Registers the component with the engine; it adds no behaviour of its own.
 */
#include "game/play/NewFlag.h"

ENGINE_REGISTER(NewFlag, engine::Component);
