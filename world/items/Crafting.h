#pragma once
// Crafting: the description of one crafting and the hook for crafted items.

#include <cstdint>

#include "engine/core/Event.h"

class GameItem;

struct Crafting {
    // One crafting. Only `luck` is read, by the stat roll; the level range is carried for
    // the caller.
    struct Context {
        bool useTargetLevel = false;
        std::int32_t targetLevel = 1;
        std::int32_t levelRangeBelow = 5;
        std::int32_t levelRangeAbove = 5;
        float luck = 0;
    };

    // For games that announce crafted items; nothing in the framework raises it.
    static inline engine::Event<GameItem*> onItemCrafted;
};
