#pragma once
// UIRectMask: clips what its object's children draw to its own rect (a list inside a panel, a
// bar that fills a frame). Only drawing is clipped; the pointer still finds elements outside.
// A scroll view's viewport clips its content the same way without one.

#include "engine/scene/Component.h"

namespace engine {

class UIRectMask : public Component {};

}  // namespace engine
