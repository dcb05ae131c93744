#pragma once
// Graphic effects: a drop shadow and an outline drawn behind a graphic on the same object.
// Headless they are their settings only; code reads and tints `effectColor`.

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class UIShadow : public Component {
public:
    Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    Vector2 effectDistance{1.0f, -1.0f};
    bool useGraphicAlpha = true;

    void Fields(FieldVisitor& v) override;
};

class UIOutline : public UIShadow {};

}  // namespace engine
