/*
 * Makes the item copies that play works on, each starting from CreateInstance: a crafted copy gets
 * its values from OnCrafted, a saved one from its JSON record.
 */
#include "world/items/ItemDatabase.h"

#include "engine/types/Types.h"
#include "world/items/ItemJson.h"

ENGINE_REGISTER(Tavik::ItemSystem::ItemDatabase, engine::Component);

namespace Tavik::ItemSystem {

std::unique_ptr<GameItem> ItemDatabase::CraftInstance(std::string_view id, const Crafting::Context* context) {
    std::unique_ptr<GameItem> copy = CreateInstance(id);
    if (copy) copy->OnCrafted(context);
    return copy;
}

std::unique_ptr<GameItem> ItemDatabase::CreateSavedItem(const engine::JsonNode& json, std::string_view where,
                                                        bool (*isWanted)(const GameItem&)) {
    const std::optional<std::string> id = itemjson::Text(json, "id");
    if (!id) {
        engine::Debug::LogWarning(std::string(where) + ": a saved item without an id was skipped");
        return nullptr;
    }
    std::unique_ptr<GameItem> item = CreateInstance(*id);
    // The kind is tested before the record is read. CreateSavedInstance relies on this test, since
    // it casts the result to T with a static_cast.
    if (!item || !isWanted(*item)) {
        engine::Debug::LogWarning(std::string(where) + ": the saved item '" + *id +
                                  "' names no item it can hold and was skipped");
        return nullptr;
    }
    item->DeserializeJSON(json);
    return item;
}

}  // namespace Tavik::ItemSystem
