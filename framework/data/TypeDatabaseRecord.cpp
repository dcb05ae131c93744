/*
 * Reads a database's saved JSON and turns damaged text into a logged error and a null node instead
 * of a failure.
 */
#include "framework/data/TypeDatabaseRecord.h"

#include "engine/log/Debug.h"
#include "framework/persistence/Database.h"

namespace Tavik::Core::detail {

engine::JsonNode ReadDatabaseRecord(const std::string& storeName) {
    engine::Result<engine::JsonNode> node = Database::TryRead<engine::JsonNode>(storeName, "data", "{}");
    if (node.ok()) return std::move(node).value();
    // Set aside before logging, because the message names the key it returns.
    const std::string kept = Database::SetAside(storeName, "data");
    engine::Debug::LogError("The saved data of the database \"" + storeName + "\" is damaged; it is kept under \"" +
                            kept + "\" and the items keep their state: " + node.error());
    // A null node is not an object, so DeserializeItems returns before touching an item.
    return engine::JsonNode();
}

}  // namespace Tavik::Core::detail
