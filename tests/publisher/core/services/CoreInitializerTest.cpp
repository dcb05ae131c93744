/*
 * Runs the core's start engine over small groups of test services and checks which classes are
 * made, in what order they start and stop, and what a failure does. Services write to a shared
 * journal, which the tests compare with the expected order. The registrations and declarations
 * below describe each group's interfaces, dependencies and failure rules, and a test picks its
 * group by a name prefix. TestCore clears the journal and renews the shared asynchronous task
 * before each start, since both are static. Later suites feed in forbidden class names, failing
 * services and broken dependency sets.
 */
#include "publisher/core/services/CoreInitializer.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/json/JsonText.h"
#include "tests/publisher/core/config/ConfigTestFolders.h"

// Test services. Each test scans only its own namespace, so the services of one test never
// join another's start, nor the program's own core.
namespace CoreTests {

// The core creates the services itself, so a test cannot hand them a place to write to. This
// static list is the link between them, and it must be cleared before each run.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Self is the deriving class, whose short name goes into the journal: Zeta writes "start Zeta" and
// "stop Zeta".
template <class Self>
class Recorded : public Mirelo::CoreService {
protected:
    void OnInitialize() override { Journal().push_back("start " + engine::Types::ShortName<Self>()); }
    void OnDeinitialize() override { Journal().push_back("stop " + engine::Types::ShortName<Self>()); }
};

namespace Graph {
// Derived virtually, so that an implementation which also gets ICoreService through its service
// base class can share one such base. The other interfaces here do the same.
class IZeta : public virtual Mirelo::ICoreService {};
// This group forms a chain: Yankee needs IZeta, Xray needs Yankee, and Whiskey starts after Xray.
// The names sort against that order, so a start by name would not pass the test.
class Zeta : public Recorded<Zeta>, public IZeta {};
class Yankee : public Recorded<Yankee> {};
// Finishes its start when the test completes its task.
class Xray : public Mirelo::AsyncCoreService {
public:
    // Static, because the test has to complete the task without holding the service. TestCore
    // assigns a new source before each run, as a completed one would let the next start run
    // straight through.
    static engine::TaskCompletionSource<bool>& Source() {
        static engine::TaskCompletionSource<bool> source;
        return source;
    }

protected:
    // Returns without having called done. The callback is tied to the task, so the start waits
    // until the test sets a result.
    void OnInitialize(InitializeCallback done) override {
        Journal().push_back("start Xray");
        CompleteWith(Source().GetTask(), std::move(done));
    }
    // Calls done at once, so stopping the core does not wait for anything here.
    void OnDeinitialize(DeinitializeCallback done) override {
        Journal().push_back("stop Xray");
        done();
    }
};
class Whiskey : public Recorded<Whiskey> {};
}  // namespace Graph

namespace Configured {
class IHost : public virtual Mirelo::ICoreService {};
// Two classes implement IHost, and the configuration decides which of them is made.
class DefaultHost : public Recorded<DefaultHost>, public IHost {};
class OtherHost : public Recorded<OtherHost>, public IHost {};
// A service, but not a host.
class Stranger : public Recorded<Stranger> {};
}  // namespace Configured

namespace Failing {
// Fails by throwing from a synchronous start. It is not a Recorded service, so it leaves nothing
// in the journal.
class SoftFailure : public Mirelo::CoreService {
protected:
    void OnInitialize() override { throw std::runtime_error("soft failure"); }
    void OnDeinitialize() override {}
};
// Fails without an exception, by reporting false through its callback. It writes nothing to the
// journal either.
class HardFailure : public Mirelo::AsyncCoreService {
protected:
    void OnInitialize(InitializeCallback done) override { done(false); }
    void OnDeinitialize(DeinitializeCallback done) override { done(); }
};
// The one service of this group that writes to the journal, so its entry tells whether the start
// went on past the failures.
class After : public Recorded<After> {};
}  // namespace Failing

namespace Broken {
// Has no implementation, so requiring it cannot be satisfied.
class INowhere : public virtual Mirelo::ICoreService {};
// Has two implementations, so requiring it is ambiguous.
class IDuplicate : public virtual Mirelo::ICoreService {};
class NeedsMissing : public Recorded<NeedsMissing> {};
class DuplicateOne : public Recorded<DuplicateOne>, public IDuplicate {};
class DuplicateTwo : public Recorded<DuplicateTwo>, public IDuplicate {};
class NeedsDuplicate : public Recorded<NeedsDuplicate> {};
// CycleA and CycleB require each other, so neither can come first.
class CycleA : public Recorded<CycleA> {};
class CycleB : public Recorded<CycleB> {};
}  // namespace Broken

// The dependent comes first in the list and names its dependencies against the list order.
namespace Order {
class Alpha : public Recorded<Alpha> {};
class Bravo : public Recorded<Bravo> {};
class Charlie : public Recorded<Charlie> {};
}  // namespace Order

}  // namespace CoreTests

using namespace CoreTests;

// A registration names a type and then its bases. The start works with type names, so a service
// has to be registered here before it can be found by one.
ENGINE_REGISTER(CoreTests::Graph::IZeta, Mirelo::ICoreService);
ENGINE_REGISTER(CoreTests::Graph::Zeta, Mirelo::CoreService, CoreTests::Graph::IZeta);
ENGINE_REGISTER(CoreTests::Graph::Yankee, Mirelo::CoreService);
ENGINE_REGISTER(CoreTests::Graph::Xray, Mirelo::AsyncCoreService);
ENGINE_REGISTER(CoreTests::Graph::Whiskey, Mirelo::CoreService);
// Marks the interface as a name by which other services may ask for its implementation.
MIRELO_DECLARE_SERVICE(CoreTests::Graph::IZeta, Mirelo::ServiceDeclaration().IdentifyingType());
MIRELO_DECLARE_SERVICE(CoreTests::Graph::Zeta, Mirelo::ServiceDeclaration().RequiredServices({}));
// Requires the interface, not the class Zeta. The name is written with dots here and with colons
// for Xray below, and the expected start order shows that both forms are understood.
MIRELO_DECLARE_SERVICE(CoreTests::Graph::Yankee, Mirelo::ServiceDeclaration().RequiredServices({"CoreTests.Graph.IZeta"}));
MIRELO_DECLARE_SERVICE(CoreTests::Graph::Xray, Mirelo::ServiceDeclaration().RequiredServices({"CoreTests::Graph::Yankee"}));
// An interface that nothing implements is ignored.
MIRELO_DECLARE_SERVICE(CoreTests::Graph::Whiskey,
                       Mirelo::ServiceDeclaration().InitializeAfterServices({"CoreTests::Graph::Xray", "CoreTests::Graph::IAbsent"}));

ENGINE_REGISTER(CoreTests::Configured::IHost, Mirelo::ICoreService);
ENGINE_REGISTER(CoreTests::Configured::DefaultHost, Mirelo::CoreService, CoreTests::Configured::IHost);
ENGINE_REGISTER(CoreTests::Configured::OtherHost, Mirelo::CoreService, CoreTests::Configured::IHost);
ENGINE_REGISTER(CoreTests::Configured::Stranger, Mirelo::CoreService);
// TypeKey gives the path in the configuration where the class name is looked up, and the class to
// use when nothing is found there. If the chosen host cannot start, the core's start fails.
MIRELO_DECLARE_SERVICE(CoreTests::Configured::IHost,
                       Mirelo::ServiceDeclaration()
                           .TypeKey("servicesFacade/servicesConfig/hostServiceType", "CoreTests::Configured::DefaultHost")
                           .FailCoreOnFailure());
MIRELO_DECLARE_SERVICE(CoreTests::Configured::DefaultHost, Mirelo::ServiceDeclaration().RequiredServices({}));
MIRELO_DECLARE_SERVICE(CoreTests::Configured::OtherHost, Mirelo::ServiceDeclaration().RequiredServices({}));
// No declaration at all: it starts after every configurable service.
MIRELO_DECLARE_SERVICE(CoreTests::Configured::Stranger, Mirelo::ServiceDeclaration());

ENGINE_REGISTER(CoreTests::Failing::SoftFailure, Mirelo::CoreService);
ENGINE_REGISTER(CoreTests::Failing::HardFailure, Mirelo::AsyncCoreService);
ENGINE_REGISTER(CoreTests::Failing::After, Mirelo::CoreService);
// Without FailCoreOnFailure, a failed start of this service does not stop the core, whereas
// HardFailure below has the flag and does.
MIRELO_DECLARE_SERVICE(CoreTests::Failing::SoftFailure, Mirelo::ServiceDeclaration().RequiredServices({}));
MIRELO_DECLARE_SERVICE(CoreTests::Failing::HardFailure,
                       Mirelo::ServiceDeclaration().RequiredServices({}).FailCoreOnFailure());
// An ordering wish, not a requirement: After waits for both failing services when they are
// present, but it also starts in the case where HardFailure is not scanned.
MIRELO_DECLARE_SERVICE(CoreTests::Failing::After,
                       Mirelo::ServiceDeclaration().RequiredServices({}).InitializeAfterServices(
                           {"CoreTests::Failing::SoftFailure", "CoreTests::Failing::HardFailure"}));

// Registered without a declaration or an implementing class, so the name is known but nothing can
// provide it.
ENGINE_REGISTER(CoreTests::Broken::INowhere, Mirelo::ICoreService);
ENGINE_REGISTER(CoreTests::Broken::IDuplicate, Mirelo::ICoreService);
ENGINE_REGISTER(CoreTests::Broken::NeedsMissing, Mirelo::CoreService);
ENGINE_REGISTER(CoreTests::Broken::DuplicateOne, Mirelo::CoreService, CoreTests::Broken::IDuplicate);
ENGINE_REGISTER(CoreTests::Broken::DuplicateTwo, Mirelo::CoreService, CoreTests::Broken::IDuplicate);
ENGINE_REGISTER(CoreTests::Broken::NeedsDuplicate, Mirelo::CoreService);
ENGINE_REGISTER(CoreTests::Broken::CycleA, Mirelo::CoreService);
ENGINE_REGISTER(CoreTests::Broken::CycleB, Mirelo::CoreService);
// The interface itself is properly declared. What makes it unusable as a requirement is that both
// classes below implement it.
MIRELO_DECLARE_SERVICE(CoreTests::Broken::IDuplicate, Mirelo::ServiceDeclaration().IdentifyingType());
MIRELO_DECLARE_SERVICE(CoreTests::Broken::NeedsMissing,
                       Mirelo::ServiceDeclaration().RequiredServices({"CoreTests::Broken::INowhere"}));
MIRELO_DECLARE_SERVICE(CoreTests::Broken::DuplicateOne, Mirelo::ServiceDeclaration().RequiredServices({}));
MIRELO_DECLARE_SERVICE(CoreTests::Broken::DuplicateTwo, Mirelo::ServiceDeclaration().RequiredServices({}));
MIRELO_DECLARE_SERVICE(CoreTests::Broken::NeedsDuplicate,
                       Mirelo::ServiceDeclaration().RequiredServices({"CoreTests::Broken::IDuplicate"}));
// Each of the two requires the other, which closes the circle.
MIRELO_DECLARE_SERVICE(CoreTests::Broken::CycleA, Mirelo::ServiceDeclaration().RequiredServices({"CoreTests::Broken::CycleB"}));
MIRELO_DECLARE_SERVICE(CoreTests::Broken::CycleB, Mirelo::ServiceDeclaration().RequiredServices({"CoreTests::Broken::CycleA"}));

ENGINE_REGISTER(CoreTests::Order::Alpha, Mirelo::CoreService);
ENGINE_REGISTER(CoreTests::Order::Bravo, Mirelo::CoreService);
ENGINE_REGISTER(CoreTests::Order::Charlie, Mirelo::CoreService);
// Names Charlie before Bravo. The test expects Bravo to start first, so this order has no effect
// on the result.
MIRELO_DECLARE_SERVICE(CoreTests::Order::Alpha,
                       Mirelo::ServiceDeclaration().RequiredServices({}).InitializeAfterServices(
                           {"CoreTests::Order::Charlie", "CoreTests::Order::Bravo"}));
MIRELO_DECLARE_SERVICE(CoreTests::Order::Bravo, Mirelo::ServiceDeclaration().RequiredServices({}));
MIRELO_DECLARE_SERVICE(CoreTests::Order::Charlie, Mirelo::ServiceDeclaration().RequiredServices({}));

namespace Mirelo {
namespace {

// A start engine over the named classes (or namespaces) and a configuration text.
struct TestCore {
    // Names in scan are prefixes, so "CoreTests::Order::" takes a whole namespace and a longer
    // name takes a single class.
    explicit TestCore(std::vector<std::string> scan, std::string configText = "{}") {
        CoreInitializer::Options options;
        options.coreName = "TestCore";
        options.scanNamespaces = std::move(scan);
        options.useRemoteConfigHandler = false;
        options.configureDiagnostics = false;
        // The text is parsed when the core asks for its configuration, so each load gives a new
        // Config made from the same text.
        options.loadConfig = [text = std::move(configText)] {
            return std::make_shared<Config>(JsonParser::Parse(text));
        };
        core = std::make_unique<CoreInitializer>(std::move(options));
        // Entries left by an earlier test would otherwise appear in front of this one's.
        Journal().clear();
        // The asynchronous service's task is shared by every run in this process; each start
        // waits on a new, unfinished one.
        Graph::Xray::Source() = engine::TaskCompletionSource<bool>();
    }
    // Starts and gives the outcome, or none when the start has not finished.
    std::optional<bool> Start() {
        // The callback may run during this call or much later. It writes to this object, which
        // therefore has to outlive a start that is still waiting.
        core->Initialize([this](bool ok) { result = ok; });
        return result;
    }
    std::unique_ptr<CoreInitializer> core;
    // Empty until the callback has run. This lets a test tell a start that is still waiting from
    // one that failed.
    std::optional<bool> result;
};

using Journal_t = std::vector<std::string>;

TEST(CoreInitializerTest, DependenciesAreVisitedInTheListOrderNotTheDeclarationOrder) {
    TestCore test({"CoreTests::Order::"});
    EXPECT_EQ(test.Start(), std::optional<bool>(true));
    // Alpha is visited first but needs the other two before it. They come in list order, Bravo and
    // then Charlie, although Alpha names them the other way round.
    EXPECT_EQ(Journal(), (Journal_t{"start Bravo", "start Charlie", "start Alpha"}));
}

TEST(CoreInitializerTest, ServicesStartInDependencyOrderAndStopInReverse) {
    TestCore test({"CoreTests::Graph::"});
    // No outcome yet, because Xray's task is still open. Whiskey, which comes after Xray, has not
    // started either.
    EXPECT_EQ(test.Start(), std::nullopt);

    // The asynchronous service holds the start until its task completes.
    EXPECT_EQ(Journal(), (Journal_t{"start Zeta", "start Yankee", "start Xray"}));
    EXPECT_TRUE(test.core->IsInitializing());
    bool secondCalledBack = false;
    // A second start during the first one is turned away and its callback is dropped. The check
    // further down shows that it is not called even when the first start succeeds.
    test.core->Initialize([&](bool) { secondCalledBack = true; });

    // Completing the task carries the start on within this call: Whiskey starts and the callback
    // has set the result before the next line runs.
    Graph::Xray::Source().SetResult(true);
    EXPECT_EQ(test.result, std::optional<bool>(true));
    EXPECT_FALSE(secondCalledBack);
    EXPECT_EQ(Journal(), (Journal_t{"start Zeta", "start Yankee", "start Xray", "start Whiskey"}));
    EXPECT_NE(test.core->GetService<Graph::IZeta>(), nullptr);
    EXPECT_NE(test.core->GetService<Graph::Xray>(), nullptr);
    // IHost is registered in this process but lies outside the scanned prefix, so this core does
    // not know it.
    EXPECT_EQ(test.core->GetService<Configured::IHost>(), nullptr);

    // Leaves just the stops for the comparison below, which expects the exact reverse of the
    // start.
    Journal().clear();
    bool stopped = false;
    test.core->Deinitialize([&] { stopped = true; });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(Journal(), (Journal_t{"stop Whiskey", "stop Xray", "stop Yankee", "stop Zeta"}));
    EXPECT_FALSE(test.core->IsInitialized());
    // After the stop the core no longer gives out its services.
    EXPECT_EQ(test.core->GetService<Graph::IZeta>(), nullptr);
}

TEST(CoreInitializerTest, AConfigurableServiceTakesTheConfiguredClassElseItsDefault) {
    {
        // The configuration is empty, so the default named in IHost's declaration is made.
        // OtherHost is scanned as well but does not start.
        TestCore test({"CoreTests::Configured::"});
        EXPECT_EQ(test.Start(), std::optional<bool>(true));
        EXPECT_EQ(Journal(), (Journal_t{"start DefaultHost", "start Stranger"}));
        EXPECT_NE(dynamic_cast<Configured::DefaultHost*>(test.core->Property<Configured::IHost>()), nullptr);
    }
    {
        // The nested keys follow the path in IHost's TypeKey. The class name is written with dots
        // and still finds the registered type, and DefaultHost is then left out.
        TestCore test({"CoreTests::Configured::"},
                      R"({"servicesFacade":{"servicesConfig":{"hostServiceType":"CoreTests.Configured.OtherHost"}}})");
        EXPECT_EQ(test.Start(), std::optional<bool>(true));
        EXPECT_EQ(Journal(), (Journal_t{"start OtherHost", "start Stranger"}));
        EXPECT_NE(dynamic_cast<Configured::OtherHost*>(test.core->GetService<Configured::IHost>()), nullptr);
    }
}

// One class name that a configuration must not be able to bring in, with the part of the error
// text it has to cause.
struct ForbiddenCase {
    const char* name;
    const char* typeName;
    const char* error;
};

class CoreAllowlistTest : public ::testing::TestWithParam<ForbiddenCase> {};

// A remote patch can rename a service class. Only a registered service of the configured
// interface may be made; anything else fails that service's start, which fails the core.
TEST_P(CoreAllowlistTest, APatchNamingATypeOutsideTheAllowlistFailsThatService) {
    Testing::ConfigTestFolders folders;
    folders.PackagePlain("{}");
    // The order matters: the patch is applied to a loaded configuration, and the core reads its
    // configuration only after Restart. The test therefore covers a patched name that has outlived
    // a restart.
    ConfigTools::LoadConfig(true);
    const std::string patch = std::string(R"({"servicesFacade":{"servicesConfig":{"hostServiceType":")") +
                              GetParam().typeName + "\"}}}";
    ASSERT_TRUE(ConfigTools::ApplyPatch(patch, true).ok());
    Testing::ConfigTestFolders::Restart();

    // TestCore is not used because the configuration has to come from ConfigTools, where the patch
    // was applied, and not from a fixed text.
    CoreInitializer::Options options;
    options.scanNamespaces = {"CoreTests::Configured::"};
    options.useRemoteConfigHandler = false;
    options.configureDiagnostics = false;
    options.loadConfig = [] { return ConfigTools::LoadConfig(); };
    CoreInitializer core(std::move(options));
    Journal().clear();
    engine::LogCapture log;
    std::optional<bool> result;
    core.Initialize([&](bool ok) { result = ok; });

    // IHost is declared with FailCoreOnFailure, so being unable to make the named class fails the
    // whole start.
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(log.Count(engine::LogType::Error, GetParam().error), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Service that failed to initialize is 'CoreTests::Configured::IHost'"), 1);
    EXPECT_EQ(core.GetService<Configured::IHost>(), nullptr);
    // Neither host was started in place of the refused name, and Stranger, which would come after
    // the host, did not start either.
    EXPECT_TRUE(Journal().empty());
}

// The first name belongs to no known type. The others are refused for what they are: a class that
// is not a host service, a service of another kind, and the interface itself, which cannot stand
// for an implementation.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreAllowlistTest,
    ::testing::Values(ForbiddenCase{"unknown", "Nowhere.NoSuchService", "was not found in Assembly"},
                      ForbiddenCase{"notAService", "Mirelo.HostComponent", "is not an implementation of"},
                      ForbiddenCase{"otherService", "CoreTests::Configured::Stranger", "is not an implementation of"},
                      ForbiddenCase{"interface", "CoreTests::Configured::IHost", "is not an implementation of"}),
    [](const auto& info) { return std::string(info.param.name); });

// One set of services and a configuration, with the outcome that the start should have.
struct FailureCase {
    const char* name;
    std::vector<std::string> scan;
    std::string config;
    bool succeeds;
};

class CoreFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CoreFailureTest, AFailingServiceFailsTheCoreOnlyWhenItsDeclarationSaysSo) {
    const FailureCase& c = GetParam();
    TestCore test(c.scan, c.config);
    engine::LogCapture log;
    // Both failing services finish at once, by exception or by callback, so the outcome is there
    // as soon as Start returns.
    EXPECT_EQ(test.Start(), std::optional<bool>(c.succeeds));
    EXPECT_FALSE(test.core->IsInitializing());
    // Services that fail keep their instances; the rest of the start goes on only on success.
    EXPECT_NE(test.core->GetService<Failing::SoftFailure>(), nullptr);
    // After is the sole service here that writes to the journal, so one entry means that the start
    // went on and an empty journal means that it ended at the failure.
    EXPECT_EQ(Journal(), c.succeeds ? Journal_t{"start After"} : Journal_t{});
}

// In "hard", HardFailure carries the flag that fails the core, so After does not start. In
// "hardButIgnored" the same services run, but the configuration lists HardFailure as ignored,
// which overrides the flag, and the start goes on as it does in "softOnly".
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreFailureTest,
    ::testing::Values(
        FailureCase{"softOnly", {"CoreTests::Failing::SoftFailure", "CoreTests::Failing::After"}, "{}", true},
        FailureCase{"hard", {"CoreTests::Failing::"}, "{}", false},
        FailureCase{"hardButIgnored",
                    {"CoreTests::Failing::"},
                    R"({"servicesFacade":{"ignoredInitializationFailureTypes":["CoreTests.Failing.HardFailure"]}})",
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// A set of services whose dependencies cannot be resolved, with the expected error and the state
// in which the core is left.
struct BrokenCase {
    const char* name;
    std::vector<std::string> scan;
    const char* error;
    // A missing or doubled required service leaves the core starting for good; a cycle lets
    // the start be tried again.
    bool staysStarting;
};

class CoreBrokenSetupTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CoreBrokenSetupTest, ABrokenServiceSetFailsTheStartWithoutStartingAnything) {
    TestCore test(GetParam().scan);
    engine::LogCapture log;
    // The dependencies are checked before any service starts. The failure is therefore reported
    // within the call, and the journal stays empty.
    EXPECT_EQ(test.Start(), std::optional<bool>(false));
    EXPECT_EQ(log.Count(engine::LogType::Error, GetParam().error), 1);
    EXPECT_TRUE(Journal().empty());
    EXPECT_FALSE(test.core->IsInitialized());
    EXPECT_EQ(test.core->IsInitializing(), GetParam().staysStarting);
    // Clears the first outcome. Otherwise a second start that is refused without a callback would
    // still show the old false.
    test.result.reset();
    if (GetParam().staysStarting) {
        // A later start is refused without a call back.
        EXPECT_EQ(test.Start(), std::nullopt);
        EXPECT_EQ(log.Count(engine::LogType::Warning, "Core is in process of initialization."), 1);
    } else {
        // After a cycle the core is no longer starting, so the second attempt runs through the
        // check again and reports its own failure.
        EXPECT_EQ(test.Start(), std::optional<bool>(false));
    }
}

// The prefix "CoreTests::Broken::Duplicate" takes in DuplicateOne and DuplicateTwo but not
// NeedsDuplicate, whose name begins differently, so that one is listed on its own. In the same way
// "Cycle" takes in both halves of the circle.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreBrokenSetupTest,
    ::testing::Values(BrokenCase{"missing", {"CoreTests::Broken::NeedsMissing"},
                                 "Missing required services: 'CoreTests::Broken::INowhere'", true},
                      BrokenCase{"redundant",
                                 {"CoreTests::Broken::Duplicate", "CoreTests::Broken::NeedsDuplicate"},
                                 "Redundant implementations found of required service types:\n"
                                 "'CoreTests::Broken::IDuplicate': CoreTests::Broken::DuplicateOne, "
                                 "CoreTests::Broken::DuplicateTwo", true},
                      BrokenCase{"cycle", {"CoreTests::Broken::Cycle"}, "Cyclic dependency between services found.", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Mirelo
