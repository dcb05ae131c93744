/*
 * Turns output class names from a configuration into writer objects, and writes messages to the
 * engine's log or to standard output. A name first goes through the resolver, which maps short and
 * full names to one full name, and the factory compares just that result. The writers hold no
 * state of their own.
 */
#include "publisher/core/logging/LoggerTypes.h"

#include <cstdio>
#include <mutex>

#include "engine/log/Debug.h"

namespace Mirelo::FilteredLogger {

void EngineLogOutput::Log(std::string_view message, Priority, Severity severity, const engine::Object*) {
    // The engine's log has no place for a context object; the message text carries the meaning.
    switch (severity) {
        case Severity::Info: engine::Debug::Log(message); break;
        case Severity::Warning: engine::Debug::LogWarning(message); break;
        case Severity::Error: engine::Debug::LogError(message); break;
        default: break;
    }
}

void ConsoleOutput::Log(std::string_view message, Priority, Severity severity, const engine::Object*) {
    // A combined value such as Info | Warning (3) equals none of the three and is dropped, as in
    // EngineLogOutput.
    if (severity != Severity::Info && severity != Severity::Warning && severity != Severity::Error) return;
    // One write per line, so that lines from several threads never interleave.
    std::string line(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string ResolveLoggerOutputTypeName(std::string_view typeName) {
    if (typeName == EngineLogOutput::TypeName || typeName == "EngineLogOutput") {
        return std::string(EngineLogOutput::TypeName);
    }
    if (typeName == ConsoleOutput::TypeName || typeName == "ConsoleOutput") return std::string(ConsoleOutput::TypeName);
    return {};
}

std::shared_ptr<ILoggerOutput> CreateLoggerOutput(std::string_view typeName) {
    // An unknown name resolves to an empty string, matches neither class and ends as nullptr.
    const std::string resolved = ResolveLoggerOutputTypeName(typeName);
    if (resolved == EngineLogOutput::TypeName) return std::make_shared<EngineLogOutput>();
    if (resolved == ConsoleOutput::TypeName) return std::make_shared<ConsoleOutput>();
    return nullptr;
}

BuiltInOutputConfig::BuiltInOutputConfig(bool inEditor) {
    if (inEditor) {
        // Severity::None shares no bit with a message's severity, so the rule hides the category.
        // Outside the editor categories_ stays unset, which means no rules rather than an empty
        // list.
        categories_ = std::vector<CategoryConfig>{CategoryConfig{"Mirelo", Severity::None, 0, false}};
    }
}

}  // namespace Mirelo::FilteredLogger
