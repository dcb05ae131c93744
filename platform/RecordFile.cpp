#include "platform/RecordFile.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "engine/log/Debug.h"
#include "engine/resources/Files.h"
#include "engine/loop/DateTime.h"

namespace platform {

std::string UtcTimestamp() {
    const engine::DateTime now = engine::DateTime::UtcNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", now.Year(), now.Month(), now.Day(),
                  now.Hour(), now.Minute(), now.Second(), now.Millisecond());
    return text;
}

void AppendRecordLine(const std::filesystem::path& file, const std::string& time, std::string_view name,
                      const engine::JsonNode& params, std::string_view who) {
    engine::JsonNode line = engine::JsonNode::object();
    line["time"] = time;
    line["name"] = std::string(name);
    line["params"] = params.is_object() ? params : engine::JsonNode::object();
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    if (!out) {
        engine::Debug::LogError(std::string(who) + ": cannot append to " + engine::PathToUtf8(file));
        return;
    }
    out << engine::Json::Dump(line) << '\n';
}

}  // namespace platform
