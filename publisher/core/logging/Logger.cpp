/*
 * Passes each logged message to the outputs whose configuration accepts it, and maintains the list
 * of those configurations. Loaders deliver configurations to AddConfig, at construction, through
 * AddLoader or by their change event. Each edit of the list goes through Change, which publishes a
 * new State. Write and CanDisplayLog take one Snapshot and ask Accepts about its entries, with no
 * lock held. The built-in configuration is also remembered outside State, so it can leave the list
 * and come back.
 */
#include "publisher/core/logging/Logger.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "engine/log/Debug.h"

namespace Mirelo::FilteredLogger {

namespace {

// Counts dots plus one, so "A.B.C" gives 3 and an empty text gives 1. AddConfig uses it to put
// deeper categories first.
std::size_t PartCount(std::string_view category) {
    return static_cast<std::size_t>(std::count(category.begin(), category.end(), '.')) + 1;
}

// Text made by a function, for the logger's own lazily built warnings.
class BuiltMessage : public LogMessage {
public:
    // The function runs again on each Text call, once per accepting output, so it must own what it
    // captures.
    explicit BuiltMessage(std::function<std::string()> build) : build_(std::move(build)) {}
    std::string Text() const override { return build_(); }

private:
    std::function<std::string()> build_;
};

// Strips template arguments ("Holder<T>" -> "Holder").
std::string StripTemplateArguments(std::string_view segment) {
    std::string out;
    int depth = 0;
    for (char c : segment) {
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            // A '>' without an opening bracket is dropped and the depth stays at 0, so "operator>"
            // becomes "operator".
            if (depth > 0) --depth;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

}  // namespace

// For "void A::B::C::M(int)" the cut at '(' and after the space leaves "A::B::C::M", which yields
// "A", "A.B", "A.B.C" and "A.B.C.M".
std::vector<std::string> CategoriesFromFunctionName(std::string_view name) {
    // The compiler writes "ret ns::Class::Method(params) [with ...]". The qualified name ends at
    // the first parenthesis outside template brackets and begins after the last space before it
    // that is outside template brackets.
    int depth = 0;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<') ++depth;
        else if (c == '>' && depth > 0) --depth;
        else if (c == '(' && depth == 0) {
            open = i;
            break;
        }
    }
    // Without a parenthesis open is still npos, and substr then keeps the whole name.
    std::string_view qualified = name.substr(0, open);
    depth = 0;
    std::size_t start = 0;
    // Walking backwards, '>' opens a bracket and '<' closes it, so the space in "Map<K, V> A::F"
    // is passed over. i is one past the character being looked at, which makes it the start of the
    // name and keeps the unsigned index from wrapping below 0.
    for (std::size_t i = qualified.size(); i > 0; --i) {
        const char c = qualified[i - 1];
        if (c == '>') ++depth;
        else if (c == '<' && depth > 0) --depth;
        else if ((c == ' ' || c == '*' || c == '&') && depth == 0) {
            start = i;
            break;
        }
    }
    qualified = qualified.substr(start);

    std::vector<std::string> segments;
    depth = 0;
    std::size_t segmentStart = 0;
    // The loop takes one step past the last character so that the final segment, which no "::"
    // follows, is stored too.
    for (std::size_t i = 0; i <= qualified.size(); ++i) {
        const bool atEnd = i == qualified.size();
        const char c = atEnd ? '\0' : qualified[i];
        if (c == '<') ++depth;
        else if (c == '>' && depth > 0) --depth;
        if (atEnd || (depth == 0 && c == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':')) {
            std::string segment = StripTemplateArguments(qualified.substr(segmentStart, i - segmentStart));
            if (!segment.empty() && segment != "{anonymous}") segments.push_back(std::move(segment));
            // Skips the first colon; the loop's own increment skips the second. In "A::B" the
            // first segment ends at 1 and the next starts at 3.
            if (!atEnd) ++i;
            segmentStart = i + 1;
        }
    }
    // Accepts lets a caller with an empty list through, whatever the rules say.
    if (segments.empty()) return {};
    // "Logger::Write" gives just "Logger", and a lone "main" gives "main".
    if (segments.size() <= 2) return {segments.front()};  // no namespace: the class name alone
    std::vector<std::string> categories;
    categories.reserve(segments.size());
    std::string prefix;
    for (const std::string& segment : segments) {
        if (!prefix.empty()) prefix += '.';
        prefix += segment;
        categories.push_back(prefix);
    }
    return categories;
}

Logger::Logger(std::vector<std::unique_ptr<ILoggerOutputConfigLoader>> loaders) {
    // The state must exist before the first AddConfig, because Snapshot's result is dereferenced
    // without a null check.
    state_ = std::make_shared<State>();
    bool autogenerate = false;
    for (auto& loader : loaders) {
        ILoggerOutputConfigLoader* raw = loader.get();
        LoaderEntry entry{std::move(loader), {}};
        // The handler captures this, so it must be removed before the logger goes away; the
        // destructor does that. The raw pointer stays valid because moving the unique_ptr does not
        // move the loader.
        entry.subscription = raw->LoggerOutputConfigChangedFrom.Add(
            [this](const std::shared_ptr<ILoggerOutputConfig>& now, const std::shared_ptr<ILoggerOutputConfig>& was) {
                OnLoaderConfigChanged(now, was);
            });
        loaders_.push_back(std::move(entry));
        if (auto config = raw->Load()) {
            AddConfig(config);
            autogenerate = autogenerate || raw->AutogenerateCategories();
        }
    }
    const auto loaded = Snapshot();
    // AddConfig drops the built-in configuration only if it is already known when a disabling one
    // arrives. This pass covers the reverse order: with the disabling loader first and the
    // built-in one second, both are in the list here and the built-in one is taken out.
    const bool anyDisablesBuiltIn =
        std::any_of(loaded->configurations.begin(), loaded->configurations.end(),
                    [](const OutputConfiguration& c) { return c.disableBuiltInOutput; });
    Change([&](State& state) {
        state.autogenerateCategories = loaders_.empty() ? true : autogenerate;
        if (anyDisablesBuiltIn && builtInConfig_) {
            std::erase_if(state.configurations,
                          [&](const OutputConfiguration& c) { return c.config == builtInConfig_; });
        }
        RecomputeDefault(state);
    });
}

Logger::~Logger() {
    // The loaders are still alive here, since members are destroyed after this body, and no change
    // event can reach the logger afterwards.
    for (auto& entry : loaders_) entry.loader->LoggerOutputConfigChangedFrom.Remove(entry.subscription);
}

void Logger::AddLoader(std::unique_ptr<ILoggerOutputConfigLoader> loader) {
    ILoggerOutputConfigLoader* raw = loader.get();
    LoaderEntry entry{std::move(loader), {}};
    entry.subscription = raw->LoggerOutputConfigChangedFrom.Add(
        [this](const std::shared_ptr<ILoggerOutputConfig>& now, const std::shared_ptr<ILoggerOutputConfig>& was) {
            OnLoaderConfigChanged(now, was);
        });
    loaders_.push_back(std::move(entry));
    // Load comes before the recompute because a loader may answer from what it loaded:
    // LoggerConfiguratorLoader says true until it has a node. The recompute also replaces a value
    // set through SetAutogenerateCategories.
    if (auto config = raw->Load()) AddConfig(config);
    RecomputeAutogenerate();
}

// The lock covers only the copy of the pointer. The caller's reference keeps that state alive even
// after a newer one is published.
std::shared_ptr<const Logger::State> Logger::Snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}

// Changes must come from one thread at a time. The copy is taken before the lock, so of two
// overlapping changes the last to publish would discard the other. If the callback throws, the
// published state stays as it was.
void Logger::Change(const std::function<void(State&)>& change) {
    auto next = std::make_shared<State>(*Snapshot());
    change(*next);
    std::lock_guard lock(mutex_);
    state_ = std::move(next);
}

// The first configuration in list order that disables the built-in output becomes the default;
// otherwise it is the built-in one, or null if none was ever loaded. Call it after the list has
// been edited, within the same Change.
void Logger::RecomputeDefault(State& state) const {
    state.defaultConfiguration = builtInConfig_;
    for (const OutputConfiguration& c : state.configurations) {
        if (c.disableBuiltInOutput) {
            state.defaultConfiguration = c.config;
            break;
        }
    }
}

void Logger::AddConfig(const std::shared_ptr<ILoggerOutputConfig>& config) {
    if (!config) return;
    auto current = Snapshot();
    // Identity is the object, not its contents: two separate configurations with equal settings
    // are both accepted.
    for (const OutputConfiguration& c : current->configurations) {
        if (c.config == config) {
            WriteOwnWarning(TextMessage("You are trying to load already loaded config."));
            return;
        }
    }
    // Only the first built-in configuration is remembered. RemoveConfig needs this pointer to
    // restore it after it has left the list.
    if (!builtInConfig_ && dynamic_cast<BuiltInOutputConfig*>(config.get())) builtInConfig_ = config;

    OutputConfiguration entry;
    entry.config = config;
    entry.outputType = ResolveLoggerOutputTypeName(config->OutputProviderType());
    entry.typeFilter = config->TypeFilter();
    entry.disableBuiltInOutput = config->DisableBuiltInOutput();
    // Configurations that resolve to the same output type share one output object. An empty type
    // name is never matched here.
    for (const OutputConfiguration& c : current->configurations) {
        if (!entry.outputType.empty() && c.outputType == entry.outputType && c.output) {
            entry.output = c.output;
            break;
        }
    }
    if (!entry.output) entry.output = CreateLoggerOutput(entry.outputType);

    std::vector<std::string> duplicates;
    if (auto rules = config->Categories()) {
        // Puts "A", "A.B.C", "A.B" in the order "A.B.C", "A.B", "A", so that the first match in
        // Accepts is the most specific. The sort is stable, so among equal texts the
        // configuration's first rule stays first and survives the duplicate check.
        std::stable_sort(rules->begin(), rules->end(), [](const CategoryConfig& a, const CategoryConfig& b) {
            return PartCount(a.category) > PartCount(b.category);
        });
        std::vector<CategoryConfig> unique;
        std::unordered_set<std::string> seen;
        for (CategoryConfig& rule : *rules) {
            // The set copies the text before the rule is moved away, and a rejected duplicate is
            // not moved, so its text can still be reported.
            if (seen.insert(rule.category).second) {
                unique.push_back(std::move(rule));
            } else if (std::find(duplicates.begin(), duplicates.end(), rule.category) == duplicates.end()) {
                duplicates.push_back(rule.category);
            }
        }
        entry.categories = std::move(unique);
    }

    // Dropping the built-in entry and adding the new one happen in one change, so no writer sees a
    // list with only half of it done.
    Change([&](State& state) {
        if (entry.disableBuiltInOutput && builtInConfig_) {
            std::erase_if(state.configurations,
                          [&](const OutputConfiguration& c) { return c.config == builtInConfig_; });
        }
        state.configurations.push_back(entry);
        RecomputeDefault(state);
    });

    // The warning follows the change, so the new configuration's output can receive it as well.
    if (!duplicates.empty()) {
        const std::string typeName = config->ConfigTypeName();
        WriteOwnWarning(BuiltMessage([typeName, duplicates] {
            std::string text = "Output config '" + typeName + "' contains duplicate categories:\n";
            for (const std::string& d : duplicates) text += d + "\n";
            text += "First found category will be used and duplicates will be removed. Remove duplicates from config "
                    "to get rid of this warning.";
            return text;
        }));
    }
}

void Logger::RemoveConfig(const std::shared_ptr<ILoggerOutputConfig>& config) {
    if (!config) return;
    Change([&](State& state) {
        auto it = std::find_if(state.configurations.begin(), state.configurations.end(),
                               [&](const OutputConfiguration& c) { return c.config == config; });
        if (it == state.configurations.end()) return;
        // Read before the erase, which invalidates the iterator.
        const bool hadDisable = it->disableBuiltInOutput;
        state.configurations.erase(it);
        const bool anyLeft = std::any_of(state.configurations.begin(), state.configurations.end(),
                                         [](const OutputConfiguration& c) { return c.disableBuiltInOutput; });
        const bool builtInPresent =
            std::any_of(state.configurations.begin(), state.configurations.end(),
                        [&](const OutputConfiguration& c) { return c.config == builtInConfig_; });
        // The built-in output returns only when the last disabling configuration goes. With two of
        // them, removing the first changes nothing here and removing the second brings it back.
        if (hadDisable && !anyLeft && builtInConfig_ && !builtInPresent) {
            OutputConfiguration builtIn;
            builtIn.config = builtInConfig_;
            builtIn.outputType = ResolveLoggerOutputTypeName(builtInConfig_->OutputProviderType());
            builtIn.typeFilter = builtInConfig_->TypeFilter();
            builtIn.categories = builtInConfig_->Categories();
            for (const OutputConfiguration& c : state.configurations) {
                if (c.outputType == builtIn.outputType && c.output) builtIn.output = c.output;
            }
            if (!builtIn.output) builtIn.output = CreateLoggerOutput(builtIn.outputType);
            state.configurations.push_back(std::move(builtIn));
        }
        RecomputeDefault(state);
    });
}

void Logger::OnLoaderConfigChanged(const std::shared_ptr<ILoggerOutputConfig>& newConfig,
                                   const std::shared_ptr<ILoggerOutputConfig>& oldConfig) {
    // Removal comes first, so the built-in configuration may return briefly until AddConfig drops
    // it again. Either argument may be null; that half is then skipped.
    RemoveConfig(oldConfig);
    AddConfig(newConfig);
    RecomputeAutogenerate();
}

void Logger::RecomputeAutogenerate() {
    bool any = loaders_.empty();
    for (const auto& entry : loaders_) any = any || entry.loader->AutogenerateCategories();
    Change([&](State& state) { state.autogenerateCategories = any; });
}

bool Logger::AutogenerateCategories() const { return Snapshot()->autogenerateCategories; }

void Logger::SetAutogenerateCategories(bool value) {
    Change([&](State& state) { state.autogenerateCategories = value; });
}

bool Logger::Accepts(const OutputConfiguration& configuration, bool autogenerate, Severity severity,
                     Priority priority, const CallerCategories& caller) {
    // The cheap severity test comes first and spares the parsing of the function name.
    if (!SharesBit(severity, configuration.typeFilter)) return false;
    if (!configuration.categories || configuration.categories->empty()) return true;
    // With generation off, a caller known only by its location passes without a rule check.
    // Explicit categories count as computed and are still checked.
    if (!caller.Computed() && !autogenerate) return true;
    const std::vector<std::string>& categories = caller.Get();
    if (categories.empty()) return true;
    // The first matching rule decides alone. With "A.B" at minimum priority 5 and "A" at 0, a
    // caller in A.B.C logging at priority 3 is refused, although "A" would allow it.
    for (const CategoryConfig& rule : *configuration.categories) {
        if (std::find(categories.begin(), categories.end(), rule.category) != categories.end()) {
            return SharesBit(severity, rule.logTypeFilter) && priority >= rule.minimumPriority;
        }
    }
    return true;
}

void Logger::Write(Severity severity, Priority priority, const LogMessage& message, const engine::Object* context,
                   const CallerCategories& caller) const {
    // One snapshot serves the whole loop, so a change made meanwhile affects only later messages.
    auto state = Snapshot();
    for (const OutputConfiguration& configuration : state->configurations) {
        if (!configuration.output) continue;
        if (!Accepts(configuration, state->autogenerateCategories, severity, priority, caller)) continue;
        std::string text;
        try {
            text = message.Text();
        } catch (const std::exception& e) {
            // A message that cannot be built must not fail the code that logged it.
            engine::Debug::LogError(std::string("A log message could not be built: ") + e.what());
            // The other outputs still get their turn, and each accepting one tries to build the
            // text again.
            continue;
        }
        configuration.output->Log(text, priority, severity, context);
    }
}

bool Logger::CanDisplayLog(Severity severity, Priority priority, const CallerCategories& caller,
                           const ILoggerOutputConfig* specific) const {
    auto state = Snapshot();
    const ILoggerOutputConfig* wanted = specific ? specific : state->defaultConfiguration.get();
    for (const OutputConfiguration& configuration : state->configurations) {
        if (configuration.config.get() == wanted)
            return Accepts(configuration, state->autogenerateCategories, severity, priority, caller);
    }
    // Reached when the wanted configuration is not in the list, for instance after it was removed,
    // or when there is no default.
    return false;
}

std::vector<std::shared_ptr<ILoggerOutputConfig>> Logger::Configs() const {
    std::vector<std::shared_ptr<ILoggerOutputConfig>> out;
    for (const OutputConfiguration& c : Snapshot()->configurations) out.push_back(c.config);
    return out;
}

std::shared_ptr<ILoggerOutputConfig> Logger::DefaultOutputConfiguration() const {
    return Snapshot()->defaultConfiguration;
}

void Logger::WriteOwnWarning(const LogMessage& message) const {
    // The logger's own warnings pass the same filters as any message. The location is taken here,
    // so they share this function's categories, whichever method raised them.
    Write(Severity::Warning, 0, message, nullptr, CallerCategories(SourceLocation::current()));
}

}  // namespace Mirelo::FilteredLogger
