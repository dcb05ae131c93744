/*
 * Reads one saved JSON node and turns a failed read into a logged error and a null node, so
 * callers need no error path of their own.
 */
#include "world/quests/SavedRecord.h"

#include <utility>

#include "engine/log/Debug.h"
#include "framework/persistence/Database.h"

namespace Tavik::Core {

engine::JsonNode ReadSavedRecord(std::string_view store, std::string_view key, const std::string& what) {
    engine::Result<engine::JsonNode> node = Database::TryRead<engine::JsonNode>(store, key, "{}");
    if (node.ok()) return std::move(node).value();
    // Done before logging, because the message names the key returned here.
    const std::string kept = Database::SetAside(store, key);
    engine::Debug::LogError("The saved record of " + what + " is damaged; it is kept under \"" + kept +
                            "\" and starts afresh: " + node.error());
    return engine::JsonNode();
}

}  // namespace Tavik::Core
