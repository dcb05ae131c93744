#pragma once
// Log: the static front through which all publisher code logs. A message is written to every
// output whose configuration accepts its severity, its priority and the category of the code
// that logged it (namespace, class and method, taken from the call site).
//
// Sections:
//   1. Message adapters (text, objects, builders, pending formats)
//   2. The front: Info / Warning / Error, their Format forms, CanDisplayLog, configurations
//
// Every operation exists with an explicit priority and with a context object. Texts are built
// only for outputs that accept the message: a builder is called, and a format filled in, once
// per accepting output, and not at all when none accepts.

#include <concepts>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include "publisher/core/logging/SourceLocation.h"
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "engine/log/Debug.h"
#include "engine/text/Culture.h"
#include "engine/text/Format.h"
#include "publisher/core/logging/Logger.h"

namespace Mirelo::FilteredLogger {

// ---- 1. Message adapters -----------------------------------------------------------------------

// An argument as the engine's formatter takes it: numbers, text and types with ToString() as
// they are, anything else through its stream output. Log lines are formatted in the invariant
// culture: they are read by people and tools alike, never shown to players.
template <class T>
decltype(auto) LogFormatArg(const T& value) {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_convertible_v<const T&, std::string_view> ||
                  requires(const T& v) {
                      { v.ToString() } -> std::convertible_to<std::string>;
                  }) {
        return (value);
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}

template <class M>
class ObjectMessage : public LogMessage {
public:
    explicit ObjectMessage(const M& message) : message_(message) {}
    std::string Text() const override {
        if constexpr (std::is_invocable_v<const M&>) {
            return std::string(std::invoke(message_));
        } else if constexpr (std::is_convertible_v<const M&, std::string_view>) {
            return std::string(std::string_view(message_));
        } else {
            return engine::Format(engine::Culture::Invariant(), "{0}", LogFormatArg(message_));
        }
    }

private:
    const M& message_;
};

// A format and its arguments, formatted only when an output asks for the text. An invalid format
// writes the format text itself and reports the fault to the engine's error log.
template <class... Args>
class MessageArgs : public LogMessage {
public:
    MessageArgs(std::string_view format, const Args&... args) : format_(format), args_(args...) {}
    std::string Text() const override {
        try {
            return std::apply(
                [&](const Args&... a) { return engine::Format(engine::Culture::Invariant(), format_, LogFormatArg(a)...); },
                args_);
        } catch (const std::invalid_argument& e) {
            engine::Debug::LogError("Invalid log format \"" + std::string(format_) + "\": " + e.what());
            return std::string(format_);
        }
    }

private:
    std::string_view format_;
    std::tuple<const Args&...> args_;
};

// A format text that remembers where it was written, so that the Format forms can take any
// number of arguments and still know their caller.
struct FormatText {
    template <class S>
        requires std::convertible_to<const S&, std::string_view>
    FormatText(const S& text, SourceLocation where = SourceLocation::current())  // NOLINT
        : text(text), where(where) {}
    std::string_view text;
    SourceLocation where;
};

// ---- 2. The front ------------------------------------------------------------------------------

class Log {
public:
    using Loc = SourceLocation;

    // The logger, created with its loaders at the first use.
    static Logger& Instance();
    // False only while the logger itself is being built.
    static bool IsCreated();
    // Adds a configuration loader. Loaders registered before the first log call are loaded at
    // creation, in order; later ones are loaded at once.
    static void RegisterLoader(std::function<std::unique_ptr<ILoggerOutputConfigLoader>()> factory);

#define MIRELO_LOG_SEVERITY(Name, Sev)                                                                            \
    template <class M>                                                                                           \
    static void Name(const M& message, Loc where = Loc::current()) {                                             \
        Write(Sev, 0, ObjectMessage<M>(message), nullptr, where);                                                \
    }                                                                                                            \
    template <class M>                                                                                           \
    static void Name(Priority priority, const M& message, Loc where = Loc::current()) {                          \
        Write(Sev, priority, ObjectMessage<M>(message), nullptr, where);                                         \
    }                                                                                                            \
    template <class M>                                                                                           \
    static void Name(const M& message, const engine::Object* context, Loc where = Loc::current()) {              \
        Write(Sev, 0, ObjectMessage<M>(message), context, where);                                                \
    }                                                                                                            \
    template <class M>                                                                                           \
    static void Name(Priority priority, const M& message, const engine::Object* context,                        \
                     Loc where = Loc::current()) {                                                               \
        Write(Sev, priority, ObjectMessage<M>(message), context, where);                                         \
    }                                                                                                            \
    template <class... Args>                                                                                     \
    static void Name##Format(FormatText format, const Args&... args) {                                           \
        Write(Sev, 0, MessageArgs<Args...>(format.text, args...), nullptr, format.where);                        \
    }                                                                                                            \
    template <class... Args>                                                                                     \
    static void Name##Format(Priority priority, FormatText format, const Args&... args) {                        \
        Write(Sev, priority, MessageArgs<Args...>(format.text, args...), nullptr, format.where);                 \
    }                                                                                                            \
    template <class... Args>                                                                                     \
    static void Name##Format(const engine::Object* context, FormatText format, const Args&... args) {            \
        Write(Sev, 0, MessageArgs<Args...>(format.text, args...), context, format.where);                        \
    }                                                                                                            \
    template <class... Args>                                                                                     \
    static void Name##Format(Priority priority, const engine::Object* context, FormatText format,                \
                             const Args&... args) {                                                              \
        Write(Sev, priority, MessageArgs<Args...>(format.text, args...), context, format.where);                 \
    }

    MIRELO_LOG_SEVERITY(Info, Severity::Info)
    MIRELO_LOG_SEVERITY(Warning, Severity::Warning)
    MIRELO_LOG_SEVERITY(Error, Severity::Error)
#undef MIRELO_LOG_SEVERITY

    // Whether a message of this severity and priority, logged from here, would be written to
    // the default output configuration (or to the given one).
    static bool CanDisplayLog(Severity severity, Loc where = Loc::current()) {
        return CanDisplayLog(severity, 0, nullptr, where);
    }
    static bool CanDisplayLog(Severity severity, Priority priority, const ILoggerOutputConfig* config = nullptr,
                              Loc where = Loc::current()) {
        return Instance().CanDisplayLog(severity, priority, CallerCategories(where), config);
    }

    static void AddConfig(const std::shared_ptr<ILoggerOutputConfig>& config) { Instance().AddConfig(config); }
    static void RemoveConfig(const std::shared_ptr<ILoggerOutputConfig>& config) { Instance().RemoveConfig(config); }
    static bool AutogenerateCategories() { return Instance().AutogenerateCategories(); }
    static void SetAutogenerateCategories(bool value) { Instance().SetAutogenerateCategories(value); }

private:
    static void Write(Severity severity, Priority priority, const LogMessage& message, const engine::Object* context,
                      const Loc& where);
};

}  // namespace Mirelo::FilteredLogger

namespace Mirelo {
using FilteredLogger::Log;
}  // namespace Mirelo
