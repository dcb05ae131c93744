// scripts/play (what ./run starts once the game is built): the local servers beside the game,
// the autopilot, signals passed on to the game, and nothing left behind. It runs here against
// a build folder of stand-in programs (small shell scripts) that note what happens to them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TempFolder.h"

namespace hole {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteProgram(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/usr/bin/env bash\n" << text;
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
}

// A build folder whose game and servers are stand-ins. The servers write their port and wait
// for SIGTERM; the game notes its arguments, prints "ready" and quits on SIGINT (status 5) or
// SIGTERM (status 6), or prints its usage for --help.
class FakeBuild {
public:
    FakeBuild() {
        fs::create_directories(notes());
        fs::create_directories(tmp());
        Server("tests/support/dev/reward_backend/reward_backend_dev", "reward-backend", 4242);
        Server("tests/support/dev/ad_server/hole-adserver", "ad-server", 4343);
        const std::string n = notes().string();
        WriteProgram(build() / "app" / "hole",
                     "printf '%s\\n' \"$@\" > " + n + "/game-args\n"
                     "for a in \"$@\"; do if [[ $a == --help ]]; then echo 'usage: hole'; exit 0; fi; done\n"
                     "trap 'echo INT >> " + n + "/game-signals; kill $s; exit 5' INT\n"
                     "trap 'echo TERM >> " + n + "/game-signals; kill $s; exit 6' TERM\n"
                     "sleep 1000 >/dev/null & s=$!\n"
                     "echo ready\n"
                     "wait $s\n");
    }

    fs::path build() const { return folder_ / "build"; }
    fs::path notes() const { return folder_ / "notes"; }
    // The TMPDIR of the script.
    fs::path tmp() const { return folder_ / "tmp"; }
    std::string Note(const std::string& name) const { return ReadFile(notes() / name); }

private:
    void Server(const std::string& program, const std::string& name, int port) {
        const std::string note = (notes() / name).string();
        WriteProgram(build() / program, "trap 'echo stopped >> " + note + "; kill $s; exit 0' TERM\n"
                                        "echo started >> " + note + "\n"
                                        "sleep 1000 & s=$!\n"
                                        "echo " + std::to_string(port) + " > \"$2\"\n"
                                        "wait $s\n");
    }

    engine::testing::TempFolder folder_{"hole-play-script"};
};

// scripts/play in a process group of its own, its output on a pipe.
class Script {
public:
    // The script sees no display and no CI unless `environment` ("NAME=value") gives them.
    Script(const FakeBuild& fake, const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
        // Everything the child needs is made before the fork: it only execs.
        std::vector<std::string> argv{"bash", std::string(HOLE_SOURCE_DIR) + "/scripts/play", fake.build().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env{"TMPDIR=" + fake.tmp().string()};
        env.insert(env.end(), environment.begin(), environment.end());
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            bool ours = false;
            for (std::string_view name : {"TMPDIR=", "DISPLAY=", "WAYLAND_DISPLAY=", "CI="}) ours |= entry.rfind(name, 0) == 0;
            if (!ours) env.emplace_back(*e);
        }
        std::vector<char*> rawArgs, rawEnv;
        for (std::string& a : argv) rawArgs.push_back(a.data());
        for (std::string& e : env) rawEnv.push_back(e.data());
        rawArgs.push_back(nullptr);
        rawEnv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            // As from a terminal: a script that starts with SIGINT ignored cannot catch it
            // (whoever runs the tests may have it ignored).
            ::signal(SIGINT, SIG_DFL);
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::dup2(fds[1], STDOUT_FILENO);
            ::execvpe("bash", rawArgs.data(), rawEnv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Script() {
        // Whatever a failed test left running goes with the group.
        if (pid_ > 0) ::kill(-pid_, SIGKILL);
        if (!reaped_ && pid_ > 0) ::waitpid(pid_, nullptr, 0);
        if (out_ >= 0) ::close(out_);
    }

    // Reads the output until `text` shows (or the output ends); false after a minute, as a
    // guard against a script that never ends.
    bool ReadUntil(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (text.empty() || output_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[512];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return text.empty();
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Until the output ends, then the exit status (-1 when it did not end by itself).
    int Finish() {
        if (!ReadUntil("")) return -1;
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string output_;
};

TEST(PlayScriptTest, ASignalToTheScriptStopsTheGameThenItsServers) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        int signal;
        int exit;  // the stand-in game's status for that signal
        bool autoplay;
        bool window;
    };
    const std::string display = "DISPLAY=:42";
    const Case cases[] = {
        {{}, {}, SIGINT, 5, true, false},
        // Options of its own do not leave the game in its menu with nobody to play.
        {{"--data", "/somewhere", "--fast"}, {}, SIGTERM, 6, true, false},
        {{"--no-autoplay"}, {}, SIGINT, 5, false, false},
        // On a desktop a person plays in a window; the autopilot only when asked.
        {{}, {display}, SIGINT, 5, false, true},
        {{"--autoplay"}, {display}, SIGINT, 5, true, true},
        {{"--headless"}, {display}, SIGTERM, 6, true, false},
        {{}, {display, "CI=true"}, SIGINT, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.environment));
        FakeBuild fake;
        Script script(fake, c.args, c.environment);
        ASSERT_TRUE(script.ReadUntil("ready\n")) << script.output();
        script.Signal(c.signal);
        EXPECT_EQ(script.Finish(), c.exit) << script.output();
        EXPECT_EQ(fake.Note("game-signals"), c.signal == SIGINT ? "INT\n" : "TERM\n");
        // Both servers were stopped before the script ended, and their addresses went to the game.
        EXPECT_EQ(fake.Note("reward-backend"), "started\nstopped\n");
        EXPECT_EQ(fake.Note("ad-server"), "started\nstopped\n");
        const std::string args = fake.Note("game-args");
        EXPECT_NE(args.find("--reward-backend\nhttp://127.0.0.1:4242\n"), std::string::npos) << args;
        EXPECT_NE(args.find("--ad-server\nhttp://127.0.0.1:4343/\n"), std::string::npos) << args;
        EXPECT_EQ(args.find("--autoplay\n") != std::string::npos, c.autoplay) << args;
        EXPECT_EQ(args.find("--window\n") != std::string::npos, c.window) << args;
        for (const std::string& a : c.args) EXPECT_NE(args.find(a + "\n"), std::string::npos) << a;
        // No port file, no log in the temporary folder: the servers' logs stay in the build folder.
        EXPECT_TRUE(fs::is_empty(fake.tmp()));
        EXPECT_TRUE(fs::exists(fake.build() / "reward-backend.log"));
    }
}

TEST(PlayScriptTest, HelpShowsTheGamesOptionsAndStartsNoServer) {
    FakeBuild fake;
    Script script(fake, {"--help"});
    EXPECT_EQ(script.Finish(), 0);
    EXPECT_EQ(script.output(), "usage: hole\n");
    EXPECT_EQ(fake.Note("game-args"), "--help\n");
    EXPECT_FALSE(fs::exists(fake.notes() / "reward-backend"));
    EXPECT_FALSE(fs::exists(fake.notes() / "ad-server"));
    EXPECT_TRUE(fs::is_empty(fake.tmp()));
}

}  // namespace
}  // namespace hole
