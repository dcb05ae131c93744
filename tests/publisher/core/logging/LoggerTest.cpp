/*
 * Checks which log lines reach the engine log, given the severity, the priority and the caller's
 * place in the code. Loaders supply output configurations to a logger, the caller's function name
 * is cut into dotted categories, and the most specific matching rule decides together with the
 * output's own severity filter. Small callers in namespaces of their own give the rules something
 * to match, and a log capture counts what was written. Most tests build a private logger, while
 * the last one goes through the shared Log front and has to take its configuration out again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/logging/LoggerConfiguratorConfigNode.h"

namespace Mirelo::FilteredLogger {
namespace {

// Rules by namespace need the caller's full function name, which a compiler without the
// source-location built-in (clang 14) cannot give a default argument.
#if defined(__cpp_lib_source_location)
#define SKIP_WITHOUT_CALLER_NAMESPACES() (void)0
#else
// GTEST_SKIP returns from the function it stands in, so this must be used directly in a test body,
// before the checks it guards.
#define SKIP_WITHOUT_CALLER_NAMESPACES() GTEST_SKIP() << "this compiler gives bare function names"
#endif

// An output configuration written by hand for one test.
class TestConfig : public ILoggerOutputConfig {
public:
    // Rules of std::nullopt mean that there is no category list, and the filter alone decides. The
    // built-in output is disabled by default because MakeLogger loads it as well; with both active
    // a line could be written twice and the exact counts would not hold.
    TestConfig(std::optional<std::vector<CategoryConfig>> rules, Severity filter = Severity::All,
               bool disableBuiltIn = true)
        : rules_(std::move(rules)), filter_(filter), disable_(disableBuiltIn) {}
    std::optional<std::vector<CategoryConfig>> Categories() const override { return rules_; }
    Severity TypeFilter() const override { return filter_; }
    // Sends accepted lines to the engine log, where LogCapture can count them.
    std::string OutputProviderType() const override { return "EngineLogOutput"; }
    bool DisableBuiltInOutput() const override { return disable_; }
    std::string ConfigTypeName() const override { return "Tests.TestConfig"; }

private:
    std::optional<std::vector<CategoryConfig>> rules_;
    Severity filter_;
    bool disable_;
};

class FixedLoader : public ILoggerOutputConfigLoader {
public:
    explicit FixedLoader(std::shared_ptr<ILoggerOutputConfig> config) : config_(std::move(config)) {}
    bool AutogenerateCategories() const override { return true; }
    // Gives the same object on each load, so tests can compare configurations by pointer.
    std::shared_ptr<ILoggerOutputConfig> Load() override { return config_; }

private:
    std::shared_ptr<ILoggerOutputConfig> config_;
};

// Loads the built-in output first and then the given configuration. With a null config the
// built-in output is the sole one.
std::unique_ptr<Logger> MakeLogger(std::shared_ptr<ILoggerOutputConfig> config) {
    std::vector<std::unique_ptr<ILoggerOutputConfigLoader>> loaders;
    loaders.push_back(std::make_unique<BuiltInOutputConfigLoader>());
    if (config) loaders.push_back(std::make_unique<FixedLoader>(std::move(config)));
    return std::make_unique<Logger>(std::move(loaders));
}

// The default argument is evaluated where Write is called, so the location names the calling
// function and not this helper. The categories are derived from that name.
void Write(const Logger& logger, Severity severity, Priority priority, std::string_view text,
           SourceLocation where = SourceLocation::current()) {
    logger.Write(severity, priority, TextMessage(text), nullptr, CallerCategories(where));
}

}  // namespace
}  // namespace Mirelo::FilteredLogger

// Callers in namespaces of their own, as the category rules see them.
namespace A::B {
struct C {
    static void M(const Mirelo::FilteredLogger::Logger& logger, Mirelo::FilteredLogger::Severity s,
                  Mirelo::FilteredLogger::Priority p = 0) {
        // No location is passed, so the line carries the categories A, A.B, A.B.C and A.B.C.M.
        Mirelo::FilteredLogger::Write(logger, s, p, "from A.B.C.M");
    }
};
}  // namespace A::B
namespace A {
// A caller that a rule for A matches and a rule for A.B does not.
struct D {
    static void M(const Mirelo::FilteredLogger::Logger& logger, Mirelo::FilteredLogger::Severity s) {
        Mirelo::FilteredLogger::Write(logger, s, 0, "from A.D.M");
    }
};
}  // namespace A

namespace Mirelo::FilteredLogger {
namespace {

TEST(LoggerCategoriesTest, ComeFromNamespaceClassAndMethod) {
    struct Case {
        const char* function;
        std::vector<std::string> categories;
    };
    // Return types, argument lists, template arguments and qualifiers are dropped, and a lambda
    // counts as its enclosing method. With a namespace the list ends in the method, but a class
    // without one gives just the class, and a free function outside any scope gives its own name.
    const Case cases[] = {
        {"static void A::B::C::M(int)", {"A", "A.B", "A.B.C", "A.B.C.M"}},
        {"void Mirelo::Assets::AssetsService::Start()", {"Mirelo", "Mirelo.Assets", "Mirelo.Assets.AssetsService",
                                                         "Mirelo.Assets.AssetsService.Start"}},
        {"std::map<int, std::basic_string<char> > A::B::C::Get(std::vector<int>) const",
         {"A", "A.B", "A.B.C", "A.B.C.Get"}},
        {"void A::Holder<T>::Put(T) [with T = int]", {"A", "A.Holder", "A.Holder.Put"}},
        {"A::B::C::M()::<lambda(int)>", {"A", "A.B", "A.B.C", "A.B.C.M"}},
        {"void {anonymous}::Widget::Draw()", {"Widget"}},
        {"virtual void Widget::Draw()", {"Widget"}},
        {"int main()", {"main"}},
    };
    for (const Case& c : cases) EXPECT_EQ(CategoriesFromFunctionName(c.function), c.categories) << c.function;
}

TEST(LoggerTest, TheMostSpecificRuleDecides) {
    SKIP_WITHOUT_CALLER_NAMESPACES();
    auto config = std::make_shared<TestConfig>(std::vector<CategoryConfig>{
        {"A", Severity::All, 0, false}, {"A.B", Severity::Error, 0, false}});
    auto logger = MakeLogger(config);
    engine::LogCapture log;
    // Both rules match A.B.C.M, and the longer A.B wins, so its warning is dropped although A
    // would accept it. A.D.M matches just A, and its warning is written.
    A::B::C::M(*logger, Severity::Warning);
    A::D::M(*logger, Severity::Warning);
    A::B::C::M(*logger, Severity::Error);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "from A.B.C.M"), 0);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "from A.D.M"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "from A.B.C.M"), 1);
    EXPECT_TRUE(logger->CanDisplayLog(Severity::Error, 0, CallerCategories(std::vector<std::string>{"A", "A.B"})));
    EXPECT_FALSE(logger->CanDisplayLog(Severity::Info, 0, CallerCategories(std::vector<std::string>{"A", "A.B"})));
}

TEST(LoggerTest, MinimumPriorityAndTypeFilter) {
    SKIP_WITHOUT_CALLER_NAMESPACES();
    // Two gates apply in turn: the rule wants a priority of at least 5, and the output accepts
    // warnings and errors. An error of priority 4 fails the first, one of priority 5 passes both,
    // and an info line of priority 9 fails the second.
    auto config = std::make_shared<TestConfig>(std::vector<CategoryConfig>{{"A.B.C", CategoryConfig::kAllBits, 5, false}},
                                               Severity::Warning | Severity::Error);
    auto logger = MakeLogger(config);
    engine::LogCapture log;
    A::B::C::M(*logger, Severity::Error, 4);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    A::B::C::M(*logger, Severity::Error, 5);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    A::B::C::M(*logger, Severity::Info, 9);  // outside the output's filter
    EXPECT_EQ(log.Count(engine::LogType::Log), 0);
}

TEST(LoggerTest, TheDefaultConfiguratorNodeDropsInfoAndDisablesTheBuiltInOutput) {
    auto node = std::make_shared<FilteredLoggerConfigurator::LoggerConfiguratorConfigNode>();
    std::vector<std::unique_ptr<ILoggerOutputConfigLoader>> loaders;
    loaders.push_back(std::make_unique<BuiltInOutputConfigLoader>());
    loaders.push_back(std::make_unique<FilteredLoggerConfigurator::LoggerConfiguratorLoader>([node] { return node; }));
    Logger logger(std::move(loaders));
    // Two loaders ran but one configuration is left, since the node disables the built-in output.
    ASSERT_EQ(logger.Configs().size(), 1u);
    EXPECT_EQ(logger.DefaultOutputConfiguration(), node);
    EXPECT_TRUE(logger.AutogenerateCategories());

    engine::LogCapture log;
    Write(logger, Severity::Info, 0, "info line");
    Write(logger, Severity::Warning, 0, "warning line");
    Write(logger, Severity::Error, 0, "error line");
    EXPECT_EQ(log.Entries().size(), 2u);  // each written once, without a context object
    EXPECT_EQ(log.Count(engine::LogType::Warning, "warning line"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "error line"), 1);

    // Removing the last configuration that disables the built-in output brings it back.
    logger.RemoveConfig(node);
    // The node would have dropped this info line, so its arrival shows that the built-in output is
    // active again.
    Write(logger, Severity::Info, 0, "info again");
    EXPECT_EQ(log.Count(engine::LogType::Log, "info again"), 1);
}

TEST(LoggerTest, APatchedNodeReplacesItsRules) {
    SKIP_WITHOUT_CALLER_NAMESPACES();
    auto node = std::make_shared<FilteredLoggerConfigurator::LoggerConfiguratorConfigNode>();
    // The logger takes ownership of the loader. The raw pointer is kept to notify it later and is
    // valid while the logger lives.
    auto* loader = new FilteredLoggerConfigurator::LoggerConfiguratorLoader([&node] { return node; });
    std::vector<std::unique_ptr<ILoggerOutputConfigLoader>> loaders;
    loaders.emplace_back(loader);
    Logger logger(std::move(loaders));
    engine::LogCapture log;
    A::B::C::M(logger, Severity::Warning);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);

    // The node is edited in place and the loader is then told. The configuration count stays 1, so
    // the new rules replace the old ones instead of joining them as a second output.
    node->customCategories.push_back({"A.B", Severity::Error, 0, false});
    loader->NodeUpdatedExternally();
    ASSERT_EQ(logger.Configs().size(), 1u);
    // The new rule lets errors through for A.B, so this warning is dropped and the count stays at
    // 1.
    A::B::C::M(logger, Severity::Warning);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

TEST(LoggerTest, LoadingTheSameConfigTwiceWarnsAndKeepsOne) {
    auto config = std::make_shared<TestConfig>(std::nullopt, Severity::All, true);
    auto logger = MakeLogger(config);
    engine::LogCapture log;
    // MakeLogger has already loaded this very object, so adding it again is refused with a
    // warning.
    logger->AddConfig(config);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "You are trying to load already loaded config."), 1);
    EXPECT_EQ(logger->Configs().size(), 1u);
}

TEST(LoggerTest, DuplicateCategoriesWarnAndTheFirstWins) {
    SKIP_WITHOUT_CALLER_NAMESPACES();
    auto config = std::make_shared<TestConfig>(std::vector<CategoryConfig>{
        {"A.B", Severity::Error, 0, false}, {"A", Severity::All, 0, false}, {"A.B", Severity::All, 0, false}});
    // The duplicate check runs while the logger is being built, so the capture has to exist before
    // it.
    engine::LogCapture log;
    auto logger = MakeLogger(config);
    EXPECT_EQ(log.Count(engine::LogType::Warning,
                        "Output config 'Tests.TestConfig' contains duplicate categories:\nA.B\nFirst found category "
                        "will be used and duplicates will be removed. Remove duplicates from config to get rid of "
                        "this warning."),
              1);
    // The first A.B rule accepts errors alone and drops this warning; had the later A.B rule with
    // Severity::All won, it would be written.
    A::B::C::M(*logger, Severity::Warning);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "from A.B.C.M"), 0);
}

TEST(LogFrontTest, TextIsBuiltOnlyForAcceptingOutputs) {
    // Everything but errors is dropped while this configuration stands.
    auto config = std::make_shared<TestConfig>(std::nullopt, Severity::Error, true);
    Log::AddConfig(config);
    engine::LogCapture log;
    int built = 0;
    // The text comes from a function, which is not called when no output accepts the severity.
    // That spares the cost of building dropped lines.
    Log::Info([&] {
        ++built;
        return std::string("never");
    });
    Log::WarningFormat("{0} {1", 1);  // invalid, but never formatted
    EXPECT_EQ(built, 0);
    EXPECT_EQ(log.Entries().size(), 0u);

    Log::Error([&] {
        ++built;
        return std::string("built");
    });
    // The unsigned first argument is the priority and the format follows it. F2 writes two
    // decimals, so 2.5 becomes 2.50.
    Log::ErrorFormat(3u, "{0} of {1:F2}", "one", 2.5);
    Log::ErrorFormat("{0} {1", 1);  // accepted: the fault is reported and the format written
    EXPECT_EQ(built, 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "built"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "one of 2.50"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Invalid log format"), 1);
    EXPECT_FALSE(Log::CanDisplayLog(Severity::Warning));
    EXPECT_TRUE(Log::CanDisplayLog(Severity::Error));
    // Log is shared by the whole process, so a configuration left behind would go on dropping
    // lines in later tests.
    Log::RemoveConfig(config);
    EXPECT_TRUE(Log::CanDisplayLog(Severity::Info));
    EXPECT_TRUE(Log::IsCreated());
}

}  // namespace
}  // namespace Mirelo::FilteredLogger
