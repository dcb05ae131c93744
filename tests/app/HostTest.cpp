// Host: the command line and a whole headless run of the game host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/Host.h"
#include "engine/core/MainThread.h"
#include "engine/resources/Application.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "platform/Platform.h"
#include "rewards/SatsAPI.h"
#include "tests/support/RewardBackend.h"
#include "tests/support/TempFolder.h"
#include "engine/log/Debug.h"

namespace hole {
namespace {

namespace fs = std::filesystem;

using engine::testing::TempFolder;

struct Outcome {
    int exit = -1;
    std::string out, err;
};

// The scene's object count in each status line as "N".
std::string StripObjectCounts(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(, \d+ objects, state)"), ", N objects, state");
}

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
    // The object count grows with the scene; the game's part is the menu of the first level,
    // then the ads: the banner is asked for one second of game time after ads started, and
    // is up a second later.
    const std::string menu = " objects, state MENU, level 1 (burger-street), time 30, hole 0 (0.63), money 0, objects 38/38, progress 0%, ads: 0 interstitials, 0 rewarded, banner ";
    // Nobody answers the consent dialog in this run, so attribution waits for it; no full-screen
    // ad has shown yet.
    const std::string rest = ", last interstitial none, last rewarded none, attribution waiting for consent\n";
    EXPECT_EQ(StripObjectCounts(o.out),
              "publisher services: started\n"
              "[t=1.0s] frame 60, N" + menu + "off" + rest +
              "[t=2.0s] frame 120, N" + menu + "shown" + rest +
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
    EXPECT_EQ(StripObjectCounts(again.out),
              "publisher services: started\n[t=1.0s] frame 60, N objects, state MENU, level 1 (burger-street), time 30, "
              "hole 0 (0.63), money 0, objects 38/38, progress 0%, ads: 0 interstitials, 0 rewarded, banner off, last interstitial none, "
              "last rewarded none, attribution waiting for consent\nquit after 61 frames\n");
}

// With the consent answered by the settings, the attribution SDK starts and its conversion
// data (after the stand-in's delay) shows on the status line.
TEST(HostTest, TheStatusLineShowsTheAttributionState) {
    TempFolder data;
    fs::create_directories(data.path());
    {
        std::ofstream(data.path() / "platform.json")
            << R"({"consent": {"services": {"42vRvlulK96R-F": "granted", "4aewwI226": "granted", "ocv9HNX_g": "granted"}}})";
    }
    Outcome o = RunMain({"--fast", "--frames", "180", "--data", data.path().string()});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("[t=1.0s]"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("attribution conversion data pending\n[t=2.0s]"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("attribution conversion data received\nquit"), std::string::npos) << o.out;
}

// The log file tells a round's story: the lines written per event (a haptic, each swallowed
// object's group) are debug lines, in the file only at --log-level debug, and the consent
// warnings of the start, while the dialog waits for the autopilot's answer, are one line.
TEST(HostTest, TheLogFileLeavesPerEventLinesToTheDebugLevelAndSaysTheConsentWaitOnce) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "default");
        TempFolder data;
        engine::LogCapture log;
        const std::string folder = data.path().string();
        std::vector<std::string_view> args{"--autoplay", "--fast", "--frames", "600", "--seed", "7", "--data", folder};
        if (debug) args.insert(args.end(), {"--log-level", "debug"});
        ASSERT_EQ(RunMain(args).exit, 0);

        std::ifstream in(data.path() / "hole.log");
        int haptics = 0, groups = 0, waits = 0, consentWarnings = 0;
        for (std::string line; std::getline(in, line);) {
            haptics += line.rfind("Haptic: ", 0) == 0;
            groups += line.rfind("group = ", 0) == 0;
            waits += line == "Warning: waiting for the consent answer";
            consentWarnings += line.find("Consent is undefined!") != std::string::npos ||
                               line.find("Firebase Consent Status is 'Unknown'") != std::string::npos;
        }
        // The objects were swallowed and felt either way; only the file's level differs.
        EXPECT_GT(log.Count(engine::LogType::Debug, "group = "), 0);
        EXPECT_EQ(groups, debug ? log.Count(engine::LogType::Debug, "group = ") : 0);
        EXPECT_EQ(haptics, debug ? log.Count(engine::LogType::Debug, "Haptic: ") : 0);
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(consentWarnings, 0);
    }
}

// A folder the run cannot write in is refused before anything starts, with one line that
// names it and says why: the player's progress or the snapshots would be lost.
TEST(HostTest, AFolderThatCannotBeWrittenIsRefusedAtStart) {
    TempFolder data;
    const fs::path file = data.path() / "file";
    { std::ofstream(file) << "not a folder"; }
    const std::string usable = (data.path() / "data").string();
    struct Case {
        std::vector<std::string> args;
        std::string folder, reason;
    };
    const Case cases[] = {
        {{"--data", file.string()}, "data folder " + file.string(), "it is not a folder"},
        {{"--data", (file / "hole").string()}, "data folder " + (file / "hole").string(), "it cannot be made"},
        // A folder that is there but takes no file, whoever runs the test.
        {{"--data", "/proc"}, "data folder /proc", "nothing can be written in it"},
        {{"--data", usable, "--autoplay", "--snapshots", file.string()}, "snapshots folder " + file.string(),
         "it is not a folder"},
        {{"--data", usable, "--autoplay", "--snapshots", (file / "shots").string()},
         "snapshots folder " + (file / "shots").string(), "it cannot be made"},
        {{"--data", usable, "--autoplay", "--snapshots", "/proc"}, "snapshots folder /proc", "nothing can be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<std::string_view> args{"--fast", "--frames", "30"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = RunMain(args);
        EXPECT_EQ(o.exit, 2);
        EXPECT_TRUE(o.out.empty()) << o.out;
        EXPECT_EQ(o.err.rfind("hole: the " + c.folder + " cannot be used: " + c.reason, 0), 0u) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    EXPECT_FALSE(fs::exists(data.path() / "data" / "hole.log"));
}

// With no level to play the game would wait for one for ever; it stops at once and says what
// is missing and where it looked. One damaged level file is only left out.
TEST(HostTest, AGameWithNoLevelToPlayStopsAtStart) {
    const fs::path realAssets = engine::Application::assetsFolder();
    struct Case {
        const char* name;
        std::vector<std::string> damaged;  // files below the assets folder; none: an empty folder
        int exit;
        std::string line;  // "@" is the assets folder
    };
    const Case cases[] = {
        {"no assets", {}, 1, "no level to play: there is no game scene @/scenes/game.scene.json"},
        {"scene does not parse", {"scenes/game.scene.json"}, 1,
         "no level to play: the game scene @/scenes/game.scene.json does not load: "},
        {"every level damaged",
         {"prefabs/levels/Level1.prefab.json", "prefabs/levels/Level2.prefab.json", "prefabs/levels/Level3.prefab.json",
          "prefabs/levels/Level4.prefab.json", "prefabs/levels/Level5.prefab.json"},
         1, "no level to play: none of the 5 level files under @/prefabs loads"},
        {"one level damaged", {"prefabs/levels/Level1.prefab.json"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data, assets;
        if (!c.damaged.empty()) fs::copy(realAssets, assets.path(), fs::copy_options::recursive);
        for (const std::string& file : c.damaged) std::ofstream(assets.path() / file, std::ios::trunc) << "{\"objects\": [";
        engine::Application::SetAssetsFolder(assets.path());
        Outcome o;
        {
            engine::LogCapture log;
            o = RunMain({"--fast", "--frames", "30", "--autoplay", "--data", data.path().string()});
        }
        engine::Application::SetAssetsFolder(realAssets);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        if (c.exit == 0) {
            EXPECT_TRUE(o.err.empty()) << o.err;
            EXPECT_NE(o.out.find("quit after 30 frames"), std::string::npos) << o.out;
            continue;
        }
        std::string line = c.line;
        line.replace(line.find('@'), 1, assets.path().string());
        EXPECT_EQ(o.err.rfind("hole: " + line, 0), 0u) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.out.find("quit after"), std::string::npos) << o.out;
    }
}

TEST(HostTest, CommandLineErrorsAreOneLineThatPointsAtHelp) {
    struct Case {
        std::vector<std::string_view> args;
        std::string_view message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"fast"}, "unknown option 'fast'"},
        {{"--frames"}, "--frames needs a number of frames"},
        {{"--frames", "0"}, "--frames needs a whole number of at least 1, not '0'"},
        {{"--frames", "-5"}, "--frames needs a whole number of at least 1, not '-5'"},
        {{"--frames", "12x"}, "--frames needs a whole number of at least 1, not '12x'"},
        {{"--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295, not '4294967296'"},
        {{"--data"}, "--data needs a folder"},
        {{"--data="}, "--data needs a folder"},
        {{"--fast=yes"}, "--fast takes no value"},
        {{"--no-autoplay=1"}, "--no-autoplay takes no value"},
        {{"--window=yes"}, "--window takes no value"},
        {{"--ad-server"}, "--ad-server needs an http:// or https:// address"},
        {{"--ad-server", "ftp://x/"}, "--ad-server needs an http:// or https:// address"},
        {{"--ad-server=http://"}, "--ad-server needs an http:// or https:// address"},
        {{"--reward-backend", "127.0.0.1:4000"}, "--reward-backend needs an http:// or https:// address"},
        // Autopilot settings with nobody to use them.
        {{"--rounds", "3"}, "--rounds works only with --autoplay"},
        {{"--snapshots", "shots"}, "--snapshots works only with --autoplay"},
        {{"--autoplay", "--rounds", "3", "--no-autoplay"}, "--rounds works only with --autoplay"},
        {{"--log-level", "loud"}, "--log-level needs debug, info, warning or error, not 'loud'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message));
        Outcome o = RunMain(c.args);
        EXPECT_EQ(o.exit, 2);
        EXPECT_EQ(o.err, "hole: " + std::string(c.message) + "; see hole --help\n");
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
                                       "--ad-server", "http://127.0.0.1:4100/", "--no-autoplay", "--autoplay",
                                       "--rounds", "2", "--snapshots=shots", "--headless", "--window"};
    auto options = ParseCommandLine(args);
    ASSERT_TRUE(options) << options.error();
    // The last of --autoplay and --no-autoplay counts, and of --headless and --window.
    EXPECT_TRUE(options->autoplay);
    EXPECT_TRUE(options->window);
    EXPECT_EQ(options->rounds, 2);
    EXPECT_EQ(options->snapshots, fs::path("shots"));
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
    EXPECT_FALSE(defaults->autoplay);
    EXPECT_FALSE(defaults->window);
}

// Without a display a window cannot open: one line says so before the game starts.
TEST(HostTest, AWindowWithoutADisplayStopsAtStartWithOneLine) {
    const char* display = std::getenv("DISPLAY");
    const std::string kept = display ? display : "";
    ::unsetenv("DISPLAY");
    const TempFolder folder("hole-host-window");
    Outcome o = RunMain({"--window", "--frames", "5", "--fast", "--data", folder.path().string()});
    if (display) ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.err.rfind("hole: no display", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("--headless"), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

TEST(HostTest, RewardBackendOptionPointsTheClientAtALocalBackend) {
    EXPECT_EQ(RunMain({"--reward-backend", "ftp://x"}).exit, 2);

    testsupport::RewardBackend backend;
    const TempFolder folder("hole-host-rewards");
    const std::string data = folder.path().string();
    const std::string address = backend.baseUrl();
    Outcome o = RunMain({"--frames", "150", "--data", data, "--reward-backend", address});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find(", sats 0"), std::string::npos) << o.out;
    const auto paths = backend.Paths();
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[0], "login");
    EXPECT_EQ(paths[1], "Sats/loginGame");
}

TEST(HostTest, LocalAuthorizePageCompletesAnAccountLink) {
    engine::MainThread::SetMainThread();
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    engine::Engine engine(engine::ClockMode::Manual);
    testsupport::RewardBackend backend;
    SatsAPI::ResetStaticState();
    SatsAPI::devServerAddress = backend.baseUrl();
    platform::Platform::Current();
    InstallLocalAuthorizePage(backend.baseUrl());
    engine::SceneObject* object = engine::SceneObject::Create("SatsAPI");
    object->SetActive(false);
    auto* client = object->AddComponent<SatsAPI>();
    client->server = SatsAPI::SERVER::DEV;
    client->SatsGameID = "hole";
    object->SetActive(true);
    auto until = [&](auto done) {
        for (int i = 0; i < 10000 && !done(); ++i) {
            engine.Step(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(until([] { return SatsAPI::localGameData.has_value(); }));
    SatsAPI::LinkWalletOAuth();
    EXPECT_TRUE(until([] { return SatsAPI::isWalletLinked(); }));
    EXPECT_EQ(SatsAPI::WalletUserName, "local-player");
    engine::DestroyImmediate(object);
    platform::Platform::Exchange(nullptr);
    SatsAPI::ResetStaticState();
}

}  // namespace
}  // namespace hole
