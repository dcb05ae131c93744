// Host: the command line and a whole headless run of the game host.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "app/Host.h"
#include "engine/log/Debug.h"

namespace hole {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> next{0};
        path_ = fs::temp_directory_path() /
                ("hole-host-test-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
        fs::remove_all(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Outcome {
    int exit = -1;
    std::string out, err;
};

Outcome RunMain(std::vector<std::string_view> args) {
    std::ostringstream out, err;
    Outcome o;
    o.exit = Host::Main(args, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

TEST(HostTest, FastRunPrintsOneStatusLinePerSecondAndKeepsTheStoreInTheDataFolder) {
    TempFolder data;
    engine::LogCapture log;
    const std::string folder = (data.path() / "nested").string();  // made by the host
    Outcome o = RunMain({"--frames", "120", "--fast", "--data", folder, "--seed", "7"});

    EXPECT_EQ(o.exit, 0) << o.err;
    // The second object is the publisher's service host.
    EXPECT_EQ(o.out,
              "publisher services: started\n"
              "[t=1.0s] frame 60, 2 objects\n"
              "[t=2.0s] frame 120, 2 objects\n"
              "quit after 120 frames\n");
    EXPECT_TRUE(fs::is_regular_file(data.path() / "nested" / "prefs.db"));
    EXPECT_TRUE(fs::is_regular_file(data.path() / "nested" / "hole.log"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST(HostTest, RunsAgainInTheSameProcessOnTheSameFolder) {
    // The first run released its store file, engine and hooks, so the second opens them anew.
    TempFolder data;
    const std::string folder = data.path().string();
    EXPECT_EQ(RunMain({"--fast", "--frames=30", "--data=" + folder}).exit, 0);
    Outcome again = RunMain({"--fast", "--frames", "61", "--data", folder});
    EXPECT_EQ(again.exit, 0);
    EXPECT_EQ(again.out, "publisher services: started\n[t=1.0s] frame 60, 2 objects\nquit after 61 frames\n");
}

TEST(HostTest, UnusableDataFolderFallsBackToAMemoryStoreAndStillRuns) {
    TempFolder data;
    fs::create_directories(data.path());
    const fs::path blocker = data.path() / "file";
    { std::ofstream(blocker) << "not a folder"; }
    engine::LogCapture log;
    Outcome o = RunMain({"--fast", "--frames", "3", "--data", (blocker / "hole").string()});
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.out, "publisher services: started\nquit after 3 frames\n");
    EXPECT_GE(log.Count(engine::LogType::Error), 1);
}

TEST(HostTest, CommandLineErrorsAreUsageErrors) {
    struct Case {
        std::vector<std::string_view> args;
        std::string_view message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"fast"}, "unknown option 'fast'"},
        {{"--frames"}, "--frames needs a number"},
        {{"--frames", "0"}, "at least 1"},
        {{"--frames", "-5"}, "at least 1"},
        {{"--frames", "12x"}, "not '12x'"},
        {{"--seed", "4294967296"}, "--seed needs a whole number"},
        {{"--data"}, "--data needs a folder"},
        {{"--data="}, "--data needs a folder"},
        {{"--fast=yes"}, "--fast takes no value"},
        {{"--ad-server"}, "--ad-server needs an address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message));
        Outcome o = RunMain(c.args);
        EXPECT_EQ(o.exit, 2);
        EXPECT_NE(o.err.find(std::string(c.message)), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("Usage: hole"), std::string::npos);
        EXPECT_TRUE(o.out.empty());
    }
}

TEST(HostTest, HelpPrintsUsageAndRunsNothing) {
    Outcome o = RunMain({"--frames", "5", "--help"});
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.out, UsageText());
    for (std::string_view option : {"--frames N", "--fast", "--data DIR", "--seed N", "--help"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
}

TEST(HostTest, ParsedOptionsCarryTheirValues) {
    std::vector<std::string_view> args{"--fast", "--frames", "9000000000", "--seed=0", "--data", "/tmp/x y",
                                       "--ad-server", "http://127.0.0.1:4100/"};
    auto options = ParseCommandLine(args);
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->adServer, "http://127.0.0.1:4100/");
    EXPECT_TRUE(options->fast);
    EXPECT_EQ(options->frames, 9000000000LL);
    EXPECT_EQ(options->seed, 0u);
    EXPECT_EQ(options->dataFolder, fs::path("/tmp/x y"));
    EXPECT_FALSE(options->help);

    auto defaults = ParseCommandLine({});
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->frames);
    EXPECT_FALSE(defaults->fast);
    EXPECT_TRUE(defaults->dataFolder.empty());
}

}  // namespace
}  // namespace hole
