/*
 * Sends each line to the active captures, standard error and the log file, using one shared state
 * behind one mutex. The logging helpers all end in Write, which hands the line to the captures
 * before it looks at echo or levels. A LogCapture registers itself in that state for as long as it
 * lives, and its readers take the same mutex.
 */
#include "engine/log/Debug.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace engine {

namespace {

struct LogState {
    // Also guards the entries of each registered capture, not just the fields here.
    std::mutex mutex;
    std::ofstream file;
    std::vector<LogCapture*> captures;
    bool echo = true;
    LogType stderrLevel = LogType::Log;
    LogType fileLevel = LogType::Log;
};

LogState& State() {
    static LogState* state = new LogState();  // never destroyed: logging may happen at exit
    return *state;
}

// Relies on the enumerators being declared from lowest to highest.
bool AtLeast(LogType type, LogType lowest) { return static_cast<int>(type) >= static_cast<int>(lowest); }

// A debug line reads as the plain line it is: only the level decides whether it is written.
const char* Prefix(LogType type) {
    switch (type) {
        case LogType::Debug: return "";
        case LogType::Log: return "";
        case LogType::Warning: return "Warning: ";
        case LogType::Error: return "Error: ";
        case LogType::Exception: return "Exception: ";
    }
    // Reached only by a value that is no enumerator. With no default case, compilers can warn when
    // a new type is left out of the switch.
    return "";
}

}  // namespace

void Debug::Write(LogType type, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    for (LogCapture* c : s.captures) c->Add(type, message);
    if (s.echo && AtLeast(type, s.stderrLevel)) {
        // A string_view need not end in a null character, so the length is passed along with the
        // pointer.
        std::fprintf(stderr, "%s%.*s\n", Prefix(type), static_cast<int>(message.size()), message.data());
    }
    if (s.file.is_open() && AtLeast(type, s.fileLevel)) {
        s.file << Prefix(type) << message << '\n';
        // Flushing each line hands it to the system at once, so it is not lost in the stream's
        // buffer if the process dies.
        s.file.flush();
    }
}

void Debug::LogDebug(std::string_view message) { Write(LogType::Debug, message); }
void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }

void Debug::LogException(const std::exception& e, std::string_view origin) { LogException(e.what(), origin); }

void Debug::LogException(std::string_view what, std::string_view origin) {
    std::string line;
    line.reserve(what.size() + origin.size() + 4);
    // A message "bad index" from "tick" is written as "Exception: bad index (in tick)". Captures
    // store it without the prefix, which is added only on output.
    line.append(what).append(" (in ").append(origin).append(")");
    Write(LogType::Exception, line);
}

void Debug::SetLogFile(const std::filesystem::path& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Opening a stream that is already open fails, so the old file is closed first.
    if (s.file.is_open()) s.file.close();
    // Append mode keeps what the file already holds. If opening fails, is_open stays false and
    // Write passes the file by.
    if (!path.empty()) s.file.open(path, std::ios::app);
}

void Debug::SetEchoToStderr(bool echo) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

void Debug::SetStderrLevel(LogType lowest) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.stderrLevel = lowest;
}

void Debug::SetFileLevel(LogType lowest) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.fileLevel = lowest;
}

LogCapture::LogCapture(bool echoToStderr) : echo_(echoToStderr) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Each capture remembers the echo setting it found and puts it back at the end, so nested
    // captures must end in the reverse order of their creation. One that asks for echo does not
    // turn it on again inside a silent one.
    previousEcho_ = s.echo;
    if (!echo_) s.echo = false;
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Done under the mutex, so a Write on another thread has either finished with this capture or
    // will no longer find it.
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
    s.echo = previousEcho_;
}

// Called by Write with the mutex already held. Locking here would deadlock, as std::mutex is not
// recursive.
void LogCapture::Add(LogType type, std::string_view message) { entries_.push_back({type, std::string(message)}); }

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(State().mutex);
    // The copy is made before the lock is released, so the caller's list is unaffected by later
    // lines.
    return entries_;
}

std::vector<std::string> LogCapture::Messages(LogType type) const {
    std::lock_guard lock(State().mutex);
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.type == type) out.push_back(e.message);
    return out;
}

int LogCapture::Count(LogType type, std::string_view fragment) const {
    std::lock_guard lock(State().mutex);
    int n = 0;
    for (const auto& e : entries_)
        if (e.type == type && (fragment.empty() || e.message.find(fragment) != std::string::npos)) ++n;
    return n;
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(State().mutex);
    // An empty fragment is found in any text, so it asks whether anything was captured at all.
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.message.find(fragment) != std::string::npos; });
}

void LogCapture::Clear() {
    std::lock_guard lock(State().mutex);
    entries_.clear();
}

}  // namespace engine
