/*
 * Registers two base types with the engine and shows the item id to field visitors.
 */
#include "framework/data/BaseScriptableType.h"

#include "engine/types/Types.h"
#include "framework/persistence/IJsonSerializable.h"

ENGINE_REGISTER(Tavik::Core::IJsonSerializable);
ENGINE_REGISTER(Tavik::Core::BaseScriptableType, engine::DataAsset);

namespace Tavik::Core {

void BaseScriptableType::Fields(engine::FieldVisitor& v) {
    // Without this call, visitors would miss whatever the base lists.
    DataAsset::Fields(v);
    v("type", type);
}

}  // namespace Tavik::Core
