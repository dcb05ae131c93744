/*
 * Appends newline-ended records to files and logs only when a file starts or stops failing.
 * AppendRecord builds one JSON object and passes its text to AppendLine, which does the folder,
 * the write and the bookkeeping under one mutex.
 */
#include "platform/RecordFile.h"

#include <cerrno>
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

bool RecordFile::AppendLine(const std::filesystem::path& file, std::string_view line) {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // Cleared after the folder step, so that a leftover code from there is not given as the reason
    // for a failed write.
    errno = 0;
    bool written = false;
    {
        std::ofstream out(file, std::ios::app | std::ios::binary);
        if (out) {
            out << line << '\n';
            // Pushes the buffered line out now; without it a full disk could go unnoticed until
            // the stream closes, after the result was taken.
            out.flush();
            written = static_cast<bool>(out);
        }
    }
    const int error = errno;
    if (written) {
        if (!failing_.empty() && failing_ == file) {
            engine::Debug::Log(who_ + ": " + engine::PathToUtf8(file) + " is written again");
        }
        failing_.clear();
        return true;
    }
    // Three failed appends to one file log one error; a failure on another path replaces failing_
    // and is logged anew.
    if (failing_ != file) {
        failing_ = file;
        const std::string reason = error != 0 ? std::generic_category().message(error) : "write failed";
        engine::Debug::LogError(who_ + ": cannot append to " + engine::PathToUtf8(file) + " (" + reason +
                                "); its records are dropped until it can be written");
    }
    return false;
}

bool RecordFile::AppendRecord(const std::filesystem::path& file, const std::string& time, std::string_view name,
                              const engine::JsonNode& params) {
    engine::JsonNode line = engine::JsonNode::object();
    line["time"] = time;
    line["name"] = std::string(name);
    line["params"] = params.is_object() ? params : engine::JsonNode::object();
    return AppendLine(file, engine::Json::Dump(line));
}

}  // namespace platform
