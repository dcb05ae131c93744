#pragma once
// Logger: the filter behind the Log front. It holds the output configurations (each pairs an
// output with a severity filter and category rules) and writes every message to each output
// whose configuration accepts it.
//
// Sections:
//   1. LogMessage: text that is only built for an output that accepts it
//   2. CallerCategories: the categories of the code that logged, computed at most once
//   3. Logger
//
// Threads: any thread may write; configurations change on the main thread while services
// start. The configuration list is an immutable snapshot replaced as a whole under a lock, so a
// writer always sees one consistent list and never waits for outputs.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include "publisher/core/logging/SourceLocation.h"
#include <string>
#include <string_view>
#include <vector>

#include "publisher/core/logging/LoggerTypes.h"

namespace Mirelo::FilteredLogger {

// ---- 1. LogMessage -----------------------------------------------------------------------------

class LogMessage {
public:
    virtual ~LogMessage() = default;
    virtual std::string Text() const = 0;
};

class TextMessage : public LogMessage {
public:
    explicit TextMessage(std::string_view text) : text_(text) {}
    std::string Text() const override { return std::string(text_); }

private:
    std::string_view text_;
};

// ---- 2. CallerCategories -----------------------------------------------------------------------

// The categories of a function: for namespace A::B, class C and method M they are "A", "A.B",
// "A.B.C" and "A.B.C.M", shortest first; code outside any namespace has only its class name.
// Template arguments and anonymous namespaces are left out, and the enclosing function of a
// lambda stands for the lambda.
std::vector<std::string> CategoriesFromFunctionName(std::string_view functionName);

class CallerCategories {
public:
    explicit CallerCategories(const SourceLocation& where) : where_(where) {}
    // An explicit list, for callers that know their category better than their location does.
    explicit CallerCategories(std::vector<std::string> categories) : categories_(std::move(categories)) {}

    const std::vector<std::string>& Get() const {
        if (!categories_) categories_ = CategoriesFromFunctionName(where_.function_name());
        return *categories_;
    }
    bool Computed() const { return categories_.has_value(); }

private:
    SourceLocation where_;
    mutable std::optional<std::vector<std::string>> categories_;
};

// ---- 3. Logger ---------------------------------------------------------------------------------

class Logger {
public:
    // One output configuration as the logger keeps it.
    struct OutputConfiguration {
        std::shared_ptr<ILoggerOutputConfig> config;
        std::shared_ptr<ILoggerOutput> output;  // none when the output class is unknown
        std::string outputType;
        Severity typeFilter = Severity::All;
        bool disableBuiltInOutput = false;
        // Most specific first, one rule per category text; none: every category passes.
        std::optional<std::vector<CategoryConfig>> categories;
    };

    // Loads each loader's configuration, in order. Without loaders categories are generated.
    explicit Logger(std::vector<std::unique_ptr<ILoggerOutputConfigLoader>> loaders);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Adds a loader after creation (a service that starts later) and loads its configuration.
    void AddLoader(std::unique_ptr<ILoggerOutputConfigLoader> loader);

    void AddConfig(const std::shared_ptr<ILoggerOutputConfig>& config);
    void RemoveConfig(const std::shared_ptr<ILoggerOutputConfig>& config);

    bool AutogenerateCategories() const;
    void SetAutogenerateCategories(bool value);

    // Writes the message to every output whose configuration accepts it.
    void Write(Severity severity, Priority priority, const LogMessage& message, const engine::Object* context,
               const CallerCategories& caller) const;

    // Whether the default output configuration (or the given one) would write such a message.
    bool CanDisplayLog(Severity severity, Priority priority, const CallerCategories& caller,
                       const ILoggerOutputConfig* specific = nullptr) const;

    std::vector<std::shared_ptr<ILoggerOutputConfig>> Configs() const;
    std::shared_ptr<ILoggerOutputConfig> DefaultOutputConfiguration() const;

private:
    struct State {
        std::vector<OutputConfiguration> configurations;
        std::shared_ptr<ILoggerOutputConfig> defaultConfiguration;
        bool autogenerateCategories = true;
    };
    struct LoaderEntry {
        std::unique_ptr<ILoggerOutputConfigLoader> loader;
        engine::Subscription subscription;
    };

    std::shared_ptr<const State> Snapshot() const;
    // Runs a change of the configuration list on a private copy and publishes it.
    void Change(const std::function<void(State&)>& change);
    void OnLoaderConfigChanged(const std::shared_ptr<ILoggerOutputConfig>& newConfig,
                               const std::shared_ptr<ILoggerOutputConfig>& oldConfig);
    void RecomputeAutogenerate();
    static bool Accepts(const OutputConfiguration& configuration, bool autogenerate, Severity severity,
                        Priority priority, const CallerCategories& caller);
    void RecomputeDefault(State& state) const;
    void WriteOwnWarning(const LogMessage& message) const;

    mutable std::mutex mutex_;
    std::shared_ptr<const State> state_;
    std::vector<LoaderEntry> loaders_;  // changed only on the main thread
    std::shared_ptr<ILoggerOutputConfig> builtInConfig_;
};

}  // namespace Mirelo::FilteredLogger
