/*
 * Exposes the component's text type to field visitors, after the fields of its base.
 */
#include "framework/data/BaseComponentType.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::BaseComponentType, engine::Component);

namespace Tavik::Core {

void BaseComponentType::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("type", type);
}

}  // namespace Tavik::Core
