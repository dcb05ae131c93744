#pragma once
// PlatformSettings: how the stand-ins of the outside SDKs and device services behave on this
// machine. The packaged assets/platform.json holds the defaults; a platform.json in the data
// folder overrides them member by member (objects are merged, anything else is replaced), so
// a player or a test changes one answer without copying the whole file.
//
// A missing file is no error; a damaged one is logged and ignored, and the stand-ins then run
// on their built-in defaults.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serialization/Json.h"
#include "platform/CallbackDispatcher.h"

namespace platform {

class PlatformSettings {
public:
    static constexpr const char* FileName = "platform.json";

    // The packaged settings merged with the data folder's.
    static engine::JsonNode Load();
    // Merges `over` into `base`: objects member by member, other values replaced.
    static void Merge(engine::JsonNode& base, const engine::JsonNode& over);
    // The object under `key`, or an empty object.
    static engine::JsonNode Section(const engine::JsonNode& settings, std::string_view key);

    // Typed reads of a member with a fallback for a missing member or one of another kind.
    static bool Bool(const engine::JsonNode& node, std::string_view key, bool fallback);
    static double Number(const engine::JsonNode& node, std::string_view key, double fallback);
    static std::string Text(const engine::JsonNode& node, std::string_view key, std::string_view fallback);
    static std::vector<std::string> TextList(const engine::JsonNode& node, std::string_view key);
    // The section's "callbackThread"; a missing one gives `fallback`, an unknown one too, with
    // a warning naming the section `what`.
    static CallbackThread Thread(const engine::JsonNode& section, CallbackThread fallback, std::string_view what);
};

}  // namespace platform
