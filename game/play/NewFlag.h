#pragma once
// NewFlag: an empty marker the scene puts on objects it wants to find again.

#include "engine/scene/SceneObject.h"

class NewFlag : public engine::Component {};
