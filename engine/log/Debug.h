#pragma once
// The engine's debug log: every line goes to standard error, to the log file when one is set,
// and to every active LogCapture (tests). Safe to call from any thread.
//
// Levels: a line written per event (a haptic, a swallowed object) is a Debug line; the log
// file and standard error leave Debug lines out unless their level is lowered to it, so that a
// round's log stays readable. Captures take every line, whatever the levels.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// From the lowest to the highest, so that a level is "this type and every type above".
enum class LogType { Debug, Log, Warning, Error, Exception };

struct LogEntry {
    LogType type;
    std::string message;
};

class Debug {
public:
    // A line written per event, left out of the file and standard error by default.
    static void LogDebug(std::string_view message);
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    // An exception that escaped `origin` (a callback, a routine step, a completion...).
    static void LogException(const std::exception& e, std::string_view origin);
    static void LogException(std::string_view what, std::string_view origin);

    static void Write(LogType type, std::string_view message);

    // Also append every line to this file (empty path: no file).
    static void SetLogFile(const std::filesystem::path& path);
    // Off by default in tests' captures: whether lines still reach standard error.
    static void SetEchoToStderr(bool echo);
    // Lowest type echoed to standard error (default Log).
    static void SetStderrLevel(LogType lowest);
    // Lowest type written to the log file (default Log).
    static void SetFileLevel(LogType lowest);
};

// Collects the log lines written while it lives (on any thread). Captures nest.
class LogCapture {
public:
    explicit LogCapture(bool echoToStderr = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Messages(LogType type) const;
    // Number of lines of this type that contain `fragment` (empty: every line of the type).
    int Count(LogType type, std::string_view fragment = {}) const;
    bool Contains(std::string_view fragment) const;
    void Clear();

private:
    friend class Debug;
    void Add(LogType type, std::string_view message);
    bool echo_;
    bool previousEcho_ = true;
    mutable std::vector<LogEntry> entries_;
};

}  // namespace engine
