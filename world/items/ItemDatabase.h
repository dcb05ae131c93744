#pragma once
// ItemDatabase: the type database of the authored items, and the copies play works on.
//
// Loaders of saved items (the item inventory, the equipment) go through CreateSavedInstance,
// which turns one saved item object into a copy of its asset, or into nothing with a warning
// when the record names no item of the wanted kind, so one unknown or damaged element never
// stops the rest of a record from loading.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/log/Debug.h"
#include "engine/serialization/Json.h"
#include "framework/data/BaseScriptableTypeDatabase.h"
#include "world/items/Crafting.h"
#include "world/items/Item.h"

namespace Tavik::ItemSystem {

class ItemDatabase : public Tavik::Core::BaseScriptableTypeDatabase<ItemDatabase, GameItem> {
public:
    // CreateInstance(id), then OnCrafted(context) on the copy; null when the id names no item.
    static std::unique_ptr<GameItem> CraftInstance(std::string_view id, const Crafting::Context* context = nullptr);

    // A copy of the asset named by the saved item's "id", read from `json`, when that asset is
    // a T; otherwise null, with a warning naming `where` (the module reading it).
    template <class T = GameItem>
    static std::unique_ptr<T> CreateSavedInstance(const engine::JsonNode& json, std::string_view where);

private:
    static std::unique_ptr<GameItem> CreateSavedItem(const engine::JsonNode& json, std::string_view where,
                                                     bool (*isWanted)(const GameItem&));
};

template <class T>
std::unique_ptr<T> ItemDatabase::CreateSavedInstance(const engine::JsonNode& json, std::string_view where) {
    std::unique_ptr<GameItem> item = CreateSavedItem(json, where, [](const GameItem& made) {
        // Every item is a GameItem; only a narrower kind needs the check.
        if constexpr (std::is_same_v<T, GameItem>) return true;
        else return dynamic_cast<const T*>(&made) != nullptr;
    });
    return std::unique_ptr<T>(static_cast<T*>(item.release()));
}

}  // namespace Tavik::ItemSystem
