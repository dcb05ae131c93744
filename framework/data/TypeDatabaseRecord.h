#pragma once
// What both type-database families share: the look-up by id over their list of items, their
// saved object (one member per item id, in list order), and reading it back.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/serialization/Json.h"
#include "framework/data/BaseComponentType.h"
#include "framework/data/BaseScriptableType.h"

namespace Tavik::Core::detail {

// The JSON under (storeName, "data"), default "{}". A damaged text is logged, set aside
// under the ".corrupt" key and a null node returned, so the items keep their state: a bad
// save must never stop the game from starting.
engine::JsonNode ReadDatabaseRecord(const std::string& storeName);

// The first live item of `list` whose type is `id`; null when none has it.
template <class T>
T* FindItemByType(const std::vector<engine::Ref<T>>& list, std::string_view id) {
    for (const engine::Ref<T>& entry : list) {
        T* item = entry.Get();
        if (item && item->type == id) return item;
    }
    return nullptr;
}

// A database keeps an item's state through the item-type base's JSON operations, whatever
// the item's own class adds: a purchasable's level record is its own form, reached as a
// purchasable by its owner (an entity, an upgrade module, the game's upgrade record), and as a
// plain item type a purchasable writes an empty object and restores nothing.
template <class T>
using ItemTypeBaseOf = std::conditional_t<std::is_base_of_v<BaseScriptableType, T>, BaseScriptableType, BaseComponentType>;

// One member per item id with the item's JSON; a later item with the same id replaces the
// earlier member.
template <class T>
engine::JsonNode SerializeItems(const std::vector<engine::Ref<T>>& list) {
    engine::JsonNode data = engine::JsonNode::object();
    for (const engine::Ref<T>& entry : list) {
        if (T* item = entry.Get()) {
            data[item->type] = static_cast<ItemTypeBaseOf<T>&>(*item).SerializeJSON();
        }
    }
    return data;
}

// Hands each member to the first item with its id; members without an item are ignored.
template <class T>
void DeserializeItems(const std::vector<engine::Ref<T>>& list, const engine::JsonNode& data) {
    if (!data.is_object()) return;
    for (const auto& [id, value] : data.items()) {
        if (T* item = FindItemByType(list, id)) static_cast<ItemTypeBaseOf<T>&>(*item).DeserializeJSON(value);
    }
}

}  // namespace Tavik::Core::detail
