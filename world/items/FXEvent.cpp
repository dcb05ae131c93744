/*
 * Forwards each call, with its position unchanged, to the static function of the same name in
 * BaseFXManager, so the component itself holds no state.
 */
#include "world/items/FXEvent.h"

#include "engine/types/Types.h"
#include "world/progression/BaseFXManager.h"

ENGINE_REGISTER(FXEvent, engine::Component);

void FXEvent::MakeHitParticle(engine::Vector3 position) {
    Tavik::Core::BaseFXManager::MakeHitParticle(position);
}

void FXEvent::MakeCollectStartEffect(engine::Vector3 position) {
    Tavik::Core::BaseFXManager::MakeCollectStartEffect(position);
}

void FXEvent::MakeCollectEndEffect(engine::Vector3 position) {
    Tavik::Core::BaseFXManager::MakeCollectEndEffect(position);
}
