#pragma once
// UINewStickerNotification: the static notifications that light the "new" badges of the skin
// shop and of the level-select view. Senders and badges never know each other.

#include "engine/core/Event.h"

class UINewStickerNotification {
public:
    static inline engine::Event<> OnShopItemNotification;
    static inline engine::Event<> OnProgressScreenUpdate;

    static void SendShopUpdateNotification() { OnShopItemNotification(); }
    static void SendProgressScreenUpdate() { OnProgressScreenUpdate(); }
};
