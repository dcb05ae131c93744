#pragma once
// BasePlayerCharacter: the local player. It publishes itself in a static at its creation and
// runs, at its start, the actions that waited for it; framework code that needs the player
// waits through DoWhenLocalPlayerExists.
//
// For now the class carries only what the framework reaches through the player: the static
// reference, the waiting actions, and the two inventory modules (currencies and resources),
// which it registers and then loads. The rest of the character chain (health wiring, stats,
// movement, saving on pause and quit) joins it here.
//
// The static and the queue are inline, so framework code that reads them needs no symbol of
// this library at link time.

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/persistence/BaseHealthEntity.h"

namespace Tavik::Core {

class BasePlayerCharacter : public BaseHealthEntity {
public:
    // The player, set at its creation and never cleared; a later player replaces it. A weak
    // handle, so a destroyed player reads as none instead of dangling.
    static inline engine::Ref<BasePlayerCharacter> localPlayer;

    // The character's currency and resource inventories, registered at creation.
    engine::Ref<EntityCurrencyInventory> currencies;
    engine::Ref<EntityResourceInventory> resourceInventory;

    // Runs `action` now when the player exists, else when the next player starts.
    static void DoWhenLocalPlayerExists(std::function<void()> action) {
        if (!action) return;
        if (localPlayer) {
            action();
            return;
        }
        _DoWhenLocalPlayerExists().push_back(std::move(action));
    }

    void OnCreate() override;
    void OnStart() override;

    // The actions waiting for a player, in the order queued.
    static std::vector<std::function<void()>>& _DoWhenLocalPlayerExists() {
        static std::vector<std::function<void()>> queue;
        return queue;
    }
};

}  // namespace Tavik::Core
