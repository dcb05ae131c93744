#pragma once
// The saved object of a type database, read for both database families.

#include <string>

#include "engine/serialization/Json.h"

namespace Tavik::Core::detail {

// The JSON under (storeName, "data"), default "{}". A damaged text is logged, set aside
// under the ".corrupt" key and a null node returned, so the items keep their state: a bad
// save must never stop the game from starting.
engine::JsonNode ReadDatabaseRecord(const std::string& storeName);

}  // namespace Tavik::Core::detail
