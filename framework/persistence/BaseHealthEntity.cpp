/*
 * Sets up an entity around its health module: InitializeModule receives the current reference, and
 * its result is stored before Load runs.
 */
#include "framework/persistence/BaseHealthEntity.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::BaseHealthEntity, Tavik::Core::Entity);

namespace Tavik::Core {

void BaseHealthEntity::Fields(engine::FieldVisitor& v) {
    Entity::Fields(v);
    v("baseHealth", baseHealth);
    v("damageNumberColor", damageNumberColor);
    v("health", health_);
}

void BaseHealthEntity::OnCreate() {
    SetHealth(InitializeModule<Damageable>(health_.Get()));
    Load();
}

}  // namespace Tavik::Core
