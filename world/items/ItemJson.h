#pragma once
// Reading the members of saved item records: each member is taken only when it is present and
// of the expected kind, so a hand-damaged or older record gives what it can instead of
// throwing or converting out of range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/log/Debug.h"
#include "engine/serialization/Json.h"
#include "engine/types/Fields.h"

namespace itemjson {

inline const engine::JsonNode* Member(const engine::JsonNode& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

inline std::optional<double> Number(const engine::JsonNode& object, std::string_view key) {
    const engine::JsonNode* member = Member(object, key);
    if (!member || !member->is_number()) return std::nullopt;
    return member->get<double>();
}

// A number clamped to the 32-bit range (a fraction is dropped, NaN reads as 0).
inline std::optional<std::int32_t> Int32(const engine::JsonNode& object, std::string_view key) {
    const engine::JsonNode* member = Member(object, key);
    if (!member || !member->is_number()) return std::nullopt;
    if (member->is_number_integer()) {
        if (member->is_number_unsigned())
            return engine::detail::SaturateFromDouble<std::int32_t>(static_cast<double>(member->get<std::uint64_t>()));
        return engine::detail::SaturateFromInt<std::int32_t>(member->get<std::int64_t>());
    }
    return engine::detail::SaturateFromDouble<std::int32_t>(member->get<double>());
}

inline std::optional<std::string> Text(const engine::JsonNode& object, std::string_view key) {
    const engine::JsonNode* member = Member(object, key);
    if (!member || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

// The "list" array of a saved slot record ({"list":[...]}); none when it is missing, and none
// with a warning naming `where` when it is not an array.
inline const engine::JsonNode* SavedList(const engine::JsonNode& record, std::string_view where) {
    const engine::JsonNode* list = Member(record, "list");
    if (list && !list->is_array()) {
        engine::Debug::LogWarning(std::string(where) + ": the saved list is not an array and was skipped");
        return nullptr;
    }
    return list;
}

}  // namespace itemjson
