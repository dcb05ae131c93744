#pragma once
// The record files of the stand-ins (analytics.jsonl, attribution.jsonl, notifications.jsonl):
// one JSON object per line, appended in the data folder.
//
// A record file that cannot be written (a folder in its place, a read-only data folder, a full
// disk) is said once, as an error naming the stand-in; its records are dropped until it can be
// written again, which is said once too. Each stand-in keeps one RecordFile per file it writes.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/serialization/Json.h"

namespace platform {

// Now in UTC, "2026-12-27T22:09:27.123Z".
std::string UtcTimestamp();

class RecordFile {
public:
    // `who` names the stand-in in the log ("Analytics stand-in").
    explicit RecordFile(std::string who) : who_(std::move(who)) {}
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Appends `line` and a newline to `file` (made with its folder when missing). False when the
    // line was dropped. Any thread; lines of two threads never mix.
    bool AppendLine(const std::filesystem::path& file, std::string_view line);

    // Appends {"time": "<UTC, ISO 8601>", "name": ..., "params": {...}} (params: an object, else
    // an empty one).
    bool AppendRecord(const std::filesystem::path& file, const std::string& time, std::string_view name,
                      const engine::JsonNode& params);

private:
    std::mutex mutex_;
    const std::string who_;
    // The file that could not be written at the last try; empty while every append succeeds.
    std::filesystem::path failing_;
};

}  // namespace platform
