#pragma once
// The engine's debug log: every line goes to standard error, to the log file when one is set,
// and to every active LogCapture (tests). Safe to call from any thread.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error, Exception };

struct LogEntry {
    LogType type;
    std::string message;
};

class Debug {
public:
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
    // Lowest type echoed to standard error (captures and the file get everything).
    static void SetStderrLevel(LogType lowest);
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
