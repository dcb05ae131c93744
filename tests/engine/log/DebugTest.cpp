// The debug log's levels: which lines reach the log file.

#include "engine/log/Debug.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace engine {
namespace {

std::vector<std::string> FileLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A debug line stays out of the file at the default level and reads as a plain line at the
// debug level; a higher level keeps only what is at least as grave. Captures take everything.
TEST(DebugTest, TheFileTakesTheLinesFromItsLevelUp) {
    struct Case {
        std::optional<LogType> level;  // none: the default
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {std::nullopt, {"info", "Warning: warning", "Error: error"}},
        {LogType::Debug, {"group = 3", "info", "Warning: warning", "Error: error"}},
        {LogType::Warning, {"Warning: warning", "Error: error"}},
    };
    for (const Case& c : cases) {
        testing::TempFolder folder("hole-debug-log");
        const auto file = folder.path() / "hole.log";
        LogCapture log;
        Debug::SetLogFile(file);
        if (c.level) Debug::SetFileLevel(*c.level);
        Debug::LogDebug("group = 3");
        Debug::Log("info");
        Debug::LogWarning("warning");
        Debug::LogError("error");
        Debug::SetLogFile({});
        Debug::SetFileLevel(LogType::Log);
        EXPECT_EQ(FileLines(file), c.lines);
        EXPECT_EQ(log.Count(LogType::Debug, "group = 3"), 1);
        EXPECT_EQ(log.Entries().size(), 4u);
    }
}

}  // namespace
}  // namespace engine
