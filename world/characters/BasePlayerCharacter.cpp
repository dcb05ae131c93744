#include "world/characters/BasePlayerCharacter.h"

#include "engine/core/Guard.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::BasePlayerCharacter, Tavik::Core::BaseHealthEntity);

namespace Tavik::Core {

void BasePlayerCharacter::OnCreate() {
    localPlayer = this;
    // Modules first, in the order their members appear in the record; the health entity's
    // creation then registers health and loads the whole record once.
    currencies = InitializeModule<EntityCurrencyInventory>();
    resourceInventory = InitializeModule<EntityResourceInventory>();
    BaseHealthEntity::OnCreate();
}

void BasePlayerCharacter::OnStart() {
    BaseHealthEntity::OnStart();
    // The queue is swapped out first, so an action that queues another one never changes the
    // list being walked (the new one runs at once, as the player now exists).
    std::vector<std::function<void()>> waiting;
    waiting.swap(_DoWhenLocalPlayerExists());
    for (std::function<void()>& action : waiting) engine::Guard("BasePlayerCharacter.DoWhenLocalPlayerExists", action);
}

}  // namespace Tavik::Core
