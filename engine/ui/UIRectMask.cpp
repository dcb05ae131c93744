/*
 * Registers the mask as a component; it adds no behaviour of its own.
 */
#include "engine/ui/UIRectMask.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(engine::UIRectMask, engine::Component);
