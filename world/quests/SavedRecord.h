#pragma once
// The saved records of quests, their collected items and the onboarding steps: a JSON node
// read from the save store. A record whose text is no JSON is set aside (kept under its
// ".corrupt" key) with one error naming `what`, and reads as a null node, so its owner starts
// afresh and nothing saved is lost.

#include <string>
#include <string_view>

#include "engine/serialization/Json.h"

namespace Tavik::Core {

engine::JsonNode ReadSavedRecord(std::string_view store, std::string_view key, const std::string& what);

}  // namespace Tavik::Core
