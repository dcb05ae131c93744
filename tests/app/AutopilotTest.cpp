// The autopilot through the whole host: rounds that play themselves (and start from the thumb's
// press in the menu with a seed whose press once met a button), the same seed giving the
// same round hashes in one process and in another one, a different seed different hashes, each
// level's round hash kept from a fixed seed, and snapshots that decode as PNG pictures of the
// board that change over a round.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Host.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Files.h"
#include "engine/storage/PreferenceStore.h"
#include "tests/support/TempFolder.h"

namespace hole {
namespace {

namespace fs = std::filesystem;
using engine::testing::TempFolder;

struct Played {
    int exit = -1;
    std::string out;
    std::vector<std::string> rounds;  // the round lines
    std::vector<std::string> hashes;
};

Played Parse(int exit, const std::string& out) {
    Played run{exit, out, {}, {}};
    std::istringstream lines(out);
    std::string line;
    const std::regex hash(R"(, hash ([0-9a-f]{16})$)");
    while (std::getline(lines, line)) {
        if (line.rfind("round ", 0) != 0) continue;
        run.rounds.push_back(line);
        std::smatch m;
        if (std::regex_search(line, m, hash)) run.hashes.push_back(m[1]);
    }
    return run;
}

Played PlayOn(const fs::path& data, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--autoplay", "--fast", "--data", data.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    const int exit = Host::Main(views, out, err);
    return Parse(exit, out.str());
}

Played Play(const std::vector<std::string>& extra) {
    const TempFolder data("hole-autopilot-data");
    return PlayOn(data.path(), extra);
}

// The same run in a process of its own: the `hole` executable beside this test program.
Played PlayInAnotherProcess(const std::vector<std::string>& extra) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path hole = self.parent_path().parent_path() / "app" / "hole";
    if (!fs::exists(hole)) return {};
    const TempFolder data("hole-autopilot-child");
    std::string command = hole.string() + " --autoplay --fast --data " + data.path().string();
    for (const std::string& a : extra) command += " " + a;
    command += " 2>/dev/null";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return Parse(WIFEXITED(status) ? WEXITSTATUS(status) : -1, out);
}

// The lines of the indented block that follows the "<!-- name -->" mark in the README, without
// their indent.
[[maybe_unused]] std::vector<std::string> ReadmeBlock(const std::string& name) {
    std::ifstream readme(fs::path(HOLE_SOURCE_DIR) / "README.md");
    std::vector<std::string> block;
    bool inside = false;
    for (std::string line; std::getline(readme, line);) {
        if (!inside) {
            inside = line == "<!-- " + name + " -->";
            continue;
        }
        if (line.rfind("    ", 0) == 0) block.push_back(line.substr(4));
        else if (!block.empty()) break;
    }
    return block;
}

TEST(AutopilotTest, FiveRoundsPlayThemselvesAndWinAtLeastOne) {
    // A run that stalls between rounds ends at the frame limit (five rounds take about 8,000
    // frames) with fewer round lines.
    Played run = Play({"--rounds", "5", "--frames", "20000"});
    EXPECT_EQ(run.exit, 0);
    ASSERT_EQ(run.rounds.size(), 5u) << run.out;
    EXPECT_EQ(run.out.find("gave up"), std::string::npos) << run.out;
    int wins = 0;
    for (const std::string& line : run.rounds) wins += line.find(", WIN, ") != std::string::npos;
    EXPECT_GE(wins, 1) << run.out;
    EXPECT_NE(run.out.find("autopilot: 5 rounds"), std::string::npos);
    // Every round counts for the skins: lava needs 2 rounds, galaxy 3, candy 5, and the line
    // of the round that reaches one says so.
    const char* unlocked[] = {nullptr, "lava", "galaxy", nullptr, "candy"};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string& line = run.rounds[i];
        if (unlocked[i])
            EXPECT_NE(line.find(std::string(", unlocked skin ") + unlocked[i] + ", bought "), std::string::npos) << line;
        else
            EXPECT_EQ(line.find("unlocked skin"), std::string::npos) << line;
    }
}

TEST(AutopilotTest, AThumbPressInTheMenuStartsTheRoundAndNeverTheSettings) {
    // With this seed the thumb, as it lands to start the second round, used to meet the
    // settings button, placed in the middle of the screen: the settings panel came up over the
    // menu, and every later press landed on it (on its terms button, which opens the consent
    // settings page again and again) instead of starting the round. Settings are visited once,
    // with the consent page answered once besides the first dialog.
    const Played run = Play({"--rounds", "2", "--seed", "3", "--frames", "6000"});
    EXPECT_EQ(run.exit, 0);
    ASSERT_EQ(run.rounds.size(), 2u) << run.out;
    std::size_t answered = 0;
    for (std::size_t at = run.out.find("consent dialog answered"); at != std::string::npos;
         at = run.out.find("consent dialog answered", at + 1))
        ++answered;
    EXPECT_EQ(answered, 2u) << run.out;
}

TEST(AutopilotTest, ASavedProgressWithEverySkinOnSalePlaysOnThroughTheShop) {
    // A later session: every skin has been played with often enough to be on sale, so every
    // row of the shop shows its buy button. A skin bought after the first round needs its own
    // buy button clear of its neighbours', or the errands give up with the shop left open and
    // the next round never starts.
    const TempFolder data("hole-autopilot-saved");
    {
        auto store = engine::PreferenceStore::Open(data.path() / "prefs.db");
        ASSERT_TRUE(store.ok());
        for (const char* skin : {"neon", "lava", "galaxy", "candy", "gold", "void"})
            store.value()->SetString(std::string("skin.numPlays.") + skin, "10");
    }
    const Played run = PlayOn(data.path(), {"--rounds", "2", "--seed", "7", "--frames", "12000"});
    EXPECT_EQ(run.exit, 0);
    ASSERT_EQ(run.rounds.size(), 2u) << run.out;
    EXPECT_EQ(run.out.find("gave up"), std::string::npos) << run.out;
    EXPECT_NE(run.rounds[0].find("bought skin "), std::string::npos) << run.rounds[0];
}

TEST(AutopilotTest, TheSameSeedGivesTheSameRoundsInThisProcessAndAnother) {
    const Played first = Play({"--rounds", "3", "--seed", "11"});
    const Played second = Play({"--rounds", "3", "--seed", "11"});
    ASSERT_EQ(first.hashes.size(), 3u) << first.out;
    EXPECT_EQ(first.rounds, second.rounds);
    const Played other = PlayInAnotherProcess({"--rounds", "3", "--seed", "11"});
    ASSERT_EQ(other.exit, 0);
    EXPECT_EQ(first.rounds, other.rounds);

    const Played different = Play({"--rounds", "3", "--seed", "12"});
    ASSERT_EQ(different.hashes.size(), 3u);
    EXPECT_NE(first.hashes, different.hashes);
}

TEST(AutopilotTest, EachLevelsRoundKeepsItsHashFromAFixedSeed) {
    // Measured on purpose: a change to what a round does, or to the order of its random draws,
    // changes these. The debug, release and sanitizer builds of one compiler give the same
    // values; the two compilers round some floating-point steps apart, so each has its own.
#if defined(__clang__)
    const std::vector<std::string> golden = {"baa22df533ee75ca", "3d28f01d1b2309ee", "3df9dfc7602456e8",
                                             "f262bfb9959376ab"};
#else
    const std::vector<std::string> golden = {"59fc49fac989005f", "0b5eecb3777ae045", "ff064bf013a37682",
                                             "338d376f89d5163b"};
#endif
    const Played run = Play({"--rounds", "4", "--seed", "7", "--frames", "20000"});
    ASSERT_EQ(run.rounds.size(), golden.size()) << run.out;
    for (std::size_t i = 0; i < golden.size(); ++i) {
        EXPECT_NE(run.rounds[i].find("level " + std::to_string(i + 1) + " ("), std::string::npos) << run.rounds[i];
        EXPECT_EQ(run.hashes[i], golden[i]) << run.rounds[i];
    }

#if !defined(__clang__)
    // The README shows this run as a reader gets it from g++'s build: every line but the status
    // lines, word for word. Clang's rounding moves the rounds' times and frames as well as their
    // hashes, so its lines are not compared with the README's.
    std::vector<std::string> shown = ReadmeBlock("seed-7-run");
    ASSERT_FALSE(shown.empty()) << "README.md has no seed-7-run block";
    std::vector<std::string> printed;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[t=", 0) != 0) printed.push_back(line);
    EXPECT_EQ(printed, shown);
#endif
}

TEST(AutopilotTest, SnapshotsArePicturesOfTheBoardThatChangeOverARound) {
    const TempFolder folder("hole-autopilot-snapshots");
    const Played run = Play({"--rounds", "1", "--seed", "3", "--snapshots", folder.path().string()});
    ASSERT_EQ(run.exit, 0);
    auto load = [&](const char* name) {
        auto bytes = engine::Files::ReadBytes(folder / name);
        EXPECT_TRUE(bytes.ok()) << name;
        auto picture = std::make_unique<engine::Texture2D>(2, 2);
        EXPECT_TRUE(bytes.ok() && picture->LoadImage(bytes.value())) << name;
        return picture;
    };
    auto startPicture = load("round-001-start.png");
    auto endPicture = load("round-001-end.png");
    const engine::Texture2D& start = *startPicture;
    const engine::Texture2D& end = *endPicture;
    EXPECT_TRUE(fs::exists(folder / "round-001-t001.png"));
    ASSERT_EQ(start.width(), 360);
    ASSERT_EQ(start.height(), 640);
    // The hole's black inside and the first level's red sodas are on the board at the start;
    // at the end every soda has been swallowed.
    auto count = [](const engine::Texture2D& picture, auto&& test) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) n += test(picture.GetPixel(x, y));
        return n;
    };
    auto black = [](engine::Color c) { return c.r < 0.05f && c.g < 0.05f && c.b < 0.05f; };
    auto red = [](engine::Color c) { return c.r > 0.45f && c.g < 0.2f && c.b < 0.2f; };
    EXPECT_GT(count(start, black), 100);
    EXPECT_GT(count(start, red), 100);
    EXPECT_EQ(count(end, red), 0);
}

}  // namespace
}  // namespace hole
