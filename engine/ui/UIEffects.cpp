/*
 * Registers the two effect components and visits the shadow's three settings after the base
 * component's; the outline inherits them.
 */
#include "engine/ui/UIEffects.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(engine::UIShadow, engine::Component);
ENGINE_REGISTER(engine::UIOutline, engine::UIShadow);

namespace engine {

void UIShadow::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("effectColor", effectColor);
    v("effectDistance", effectDistance);
    v("useGraphicAlpha", useGraphicAlpha);
}

}  // namespace engine
