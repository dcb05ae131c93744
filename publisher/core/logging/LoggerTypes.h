#pragma once
// The vocabulary of the filtered logger: severities, priorities, category rules, outputs,
// output configurations and the loaders that supply them.
//
// Sections:
//   1. Severity and priority
//   2. CategoryConfig
//   3. ILoggerOutput, EngineLogOutput, ConsoleOutput
//   4. ILoggerOutputConfig and ILoggerOutputConfigLoader
//   5. The built-in configuration and its loader

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Mirelo::FilteredLogger {

// ---- 1. Severity and priority ------------------------------------------------------------------

enum class Severity : std::int32_t { None = 0, Info = 1, Warning = 2, Error = 4, All = 7 };

constexpr Severity operator|(Severity a, Severity b) {
    return static_cast<Severity>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr bool SharesBit(Severity a, Severity b) {
    return (static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b)) != 0;
}

using Priority = std::uint32_t;

// ---- 2. CategoryConfig -------------------------------------------------------------------------

// One category rule: messages logged under `category` (a dot-separated prefix of namespace,
// class and method) pass only with a severity in `logTypeFilter` and a priority of at least
// `minimumPriority`.
struct CategoryConfig {
    // Every bit set, so that a rule without a filter lets any severity through.
    static constexpr Severity kAllBits = static_cast<Severity>(0x7FFFFFFF);

    std::string category;
    Severity logTypeFilter = kAllBits;
    std::uint32_t minimumPriority = 0;
    bool readOnlyCategory = false;  // an editing aid only

    static Severity FilterFrom(bool info, bool warning, bool error) {
        return static_cast<Severity>((info ? 1 : 0) | (warning ? 2 : 0) | (error ? 4 : 0));
    }
    static Severity FilterFrom(const std::array<bool, 3>& flags) { return FilterFrom(flags[0], flags[1], flags[2]); }

    template <class V>
    void Fields(V& v) {
        v("category", category);
        v("logTypeFilter", logTypeFilter);
        v("minimumPriority", minimumPriority);
        v("readOnlyCategory", readOnlyCategory);
    }
};

// ---- 3. Outputs --------------------------------------------------------------------------------

class ILoggerOutput {
public:
    virtual ~ILoggerOutput() = default;
    // `context` is an optional engine object the message is about.
    virtual void Log(std::string_view message, Priority priority, Severity severity, const engine::Object* context) = 0;
    void Log(std::string_view message, Priority priority, Severity severity) { Log(message, priority, severity, nullptr); }
};

// The engine's debug log: an information, warning or error entry by severity.
class EngineLogOutput : public ILoggerOutput {
public:
    static constexpr std::string_view TypeName = "Mirelo.FilteredLogger.EngineLogOutput";
    using ILoggerOutput::Log;
    void Log(std::string_view message, Priority priority, Severity severity, const engine::Object* context) override;
};

// One line on standard output per message.
class ConsoleOutput : public ILoggerOutput {
public:
    static constexpr std::string_view TypeName = "Mirelo.FilteredLogger.ConsoleOutput";
    using ILoggerOutput::Log;
    void Log(std::string_view message, Priority priority, Severity severity, const engine::Object* context) override;
};

// Creates the output class named by a configuration: the full name, or the short class name.
// None for a name that names no output.
std::shared_ptr<ILoggerOutput> CreateLoggerOutput(std::string_view typeName);
// The canonical full name of an output class name, or empty when unknown.
std::string ResolveLoggerOutputTypeName(std::string_view typeName);

// ---- 4. Output configurations and their loaders -----------------------------------------------

class ILoggerOutputConfig {
public:
    virtual ~ILoggerOutputConfig() = default;
    // The category rules, or none when the output takes every category.
    virtual std::optional<std::vector<CategoryConfig>> Categories() const = 0;
    virtual Severity TypeFilter() const = 0;
    // The output class to write to (see CreateLoggerOutput).
    virtual std::string OutputProviderType() const = 0;
    virtual bool DisableBuiltInOutput() const = 0;
    // The full class name, used in the logger's own warnings.
    virtual std::string ConfigTypeName() const = 0;
};

class ILoggerOutputConfigLoader {
public:
    virtual ~ILoggerOutputConfigLoader() = default;
    // Raised with the new and the old configuration when the loaded one was changed.
    engine::SyncEvent<const std::shared_ptr<ILoggerOutputConfig>&, const std::shared_ptr<ILoggerOutputConfig>&>
        LoggerOutputConfigChangedFrom;
    virtual bool AutogenerateCategories() const = 0;
    virtual std::shared_ptr<ILoggerOutputConfig> Load() = 0;
};

// ---- 5. The built-in configuration -------------------------------------------------------------

// The engine's log, every severity, every category; on in every build until a configuration
// that disables it is added.
class BuiltInOutputConfig : public ILoggerOutputConfig {
public:
    // In the engine's editor the publisher's own messages are hidden by a rule for "Mirelo".
    explicit BuiltInOutputConfig(bool inEditor = false);
    std::optional<std::vector<CategoryConfig>> Categories() const override { return categories_; }
    Severity TypeFilter() const override { return Severity::All; }
    std::string OutputProviderType() const override { return std::string(EngineLogOutput::TypeName); }
    bool DisableBuiltInOutput() const override { return false; }
    std::string ConfigTypeName() const override { return "Mirelo.FilteredLogger.BuiltInOutputConfig"; }

private:
    std::optional<std::vector<CategoryConfig>> categories_;
};

class BuiltInOutputConfigLoader : public ILoggerOutputConfigLoader {
public:
    explicit BuiltInOutputConfigLoader(bool inEditor = false)
        : config_(std::make_shared<BuiltInOutputConfig>(inEditor)) {}
    bool AutogenerateCategories() const override { return config_->Categories().has_value(); }
    std::shared_ptr<ILoggerOutputConfig> Load() override { return config_; }

private:
    std::shared_ptr<BuiltInOutputConfig> config_;
};

}  // namespace Mirelo::FilteredLogger
