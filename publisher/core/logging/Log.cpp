/*
 * Creates the logger on first use and passes messages to it. Factories registered before that wait
 * in FrontState until CreateLogger runs them; once the logger is stored, a new loader goes
 * straight to it. While the logger is under construction, Write sends messages to the engine's log
 * instead.
 */
#include "publisher/core/logging/Log.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/log/Debug.h"

namespace Mirelo::FilteredLogger {

namespace {

using LoaderFactory = std::function<std::unique_ptr<ILoggerOutputConfigLoader>()>;

struct FrontState {
    std::mutex mutex;
    std::vector<LoaderFactory> factories;
    std::atomic<bool> building{false};
    std::atomic<Logger*> logger{nullptr};
};

FrontState& Front() {
    static FrontState* state = new FrontState();  // never destroyed: logging may happen at exit
    return *state;
}

Logger& CreateLogger() {
    FrontState& front = Front();
    // Raised before any factory runs and lowered after the logger is stored: a loader that logs
    // meanwhile would otherwise re-enter Instance() while its static is still being initialized.
    front.building = true;
    std::vector<std::unique_ptr<ILoggerOutputConfigLoader>> loaders;
    loaders.push_back(std::make_unique<BuiltInOutputConfigLoader>());
    {
        std::lock_guard lock(front.mutex);
        for (const LoaderFactory& factory : front.factories) {
            // A factory that returns null adds nothing; the others follow the built-in loader in
            // order of registration.
            if (auto loader = factory()) loaders.push_back(std::move(loader));
        }
    }
    // The logger lives for the whole run: messages may be logged from static destructors.
    auto* logger = new Logger(std::move(loaders));
    front.logger = logger;
    front.building = false;
    return *logger;
}

}  // namespace

Logger& Log::Instance() {
    static Logger& logger = CreateLogger();
    return logger;
}

// Also true before the first log call, when no logger exists yet.
bool Log::IsCreated() { return !Front().building.load(); }

void Log::RegisterLoader(std::function<std::unique_ptr<ILoggerOutputConfigLoader>()> factory) {
    if (!factory) return;
    FrontState& front = Front();
    if (Logger* logger = front.logger.load()) {
        if (auto loader = factory()) logger->AddLoader(std::move(loader));
        return;
    }
    std::lock_guard lock(front.mutex);
    front.factories.push_back(std::move(factory));
}

void Log::Write(Severity severity, Priority priority, const LogMessage& message, const engine::Object* context,
                const Loc& where) {
    if (Front().building.load()) {
        // A message from a loader while the logger is being built goes to the engine's log.
        const std::string text = message.Text();
        // Severity only picks the engine call; priority, context and caller categories are not
        // used on this path.
        if (severity == Severity::Error) engine::Debug::LogError(text);
        else if (severity == Severity::Warning) engine::Debug::LogWarning(text);
        else engine::Debug::Log(text);
        return;
    }
    Instance().Write(severity, priority, message, context, CallerCategories(where));
}

}  // namespace Mirelo::FilteredLogger
