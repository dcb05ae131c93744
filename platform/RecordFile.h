#pragma once
// The record files of the stand-ins (analytics.jsonl, attribution.jsonl): one JSON object per
// line, {"time": "<UTC, ISO 8601>", "name": ..., "params": {...}}, appended in the data folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/serialization/Json.h"

namespace platform {

// Now in UTC, "2026-12-27T22:09:27.123Z".
std::string UtcTimestamp();

// Appends one record line to `file` (made with its folder when missing); a file that cannot be
// written is logged as an error naming `who`, and the record is dropped.
void AppendRecordLine(const std::filesystem::path& file, const std::string& time, std::string_view name,
                      const engine::JsonNode& params, std::string_view who);

}  // namespace platform
