#pragma once
// Host: the game host behind the `hole` executable. It reads the command line, makes the data
// folder, the log file and the preference store (a data or snapshots folder that cannot be
// written is refused, and so is a game with no level to play), runs the engine's frames headless
// or in a desktop window and prints one status line per second of game time, then quits the way a phone app quits (OnAppQuit
// to every component, the store saved).
//
// Sections:
//   1. Command line (HostOptions, ParseCommandLine, usage text)
//   2. FrameCounter (the one component of the start-up scene)
//   3. Host

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Result.h"
#include "engine/log/Debug.h"
#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace engine {
class DesktopWindow;
class Engine;
}

namespace hole {

// ---- 1. Command line --------------------------------------------------------------------

struct HostOptions {
    // Frames to run; absent: until the process is asked to stop (SIGINT, SIGTERM).
    std::optional<std::int64_t> frames;
    // No waiting between frames; each frame then advances the clocks by exactly 1/60 s.
    bool fast = false;
    // Empty: the user's data directory ($XDG_DATA_HOME/hole, else ~/.local/share/hole).
    std::filesystem::path dataFolder;
    std::optional<std::uint32_t> seed;
    // The reward backend's development address (http://127.0.0.1:PORT): the game's client
    // talks to it instead of the one in its settings.
    std::string rewardBackend;
    // The cross-promotion ad server's base address (a local development server); empty: the
    // address of the packaged configuration.
    std::string adServer;
    // The autopilot plays (through the scripted pointer); --rounds stops it after N rounds.
    // --no-autoplay clears it again: the last of the two counts.
    bool autoplay = false;
    std::optional<int> rounds;
    // With --autoplay: the screen (the camera's view with the interface over it) as PNG at
    // each round's start and end and once per second of play, into this folder.
    std::filesystem::path snapshots;
    // The lowest type of line written to the log file: Debug adds the per-event lines.
    engine::LogType logLevel = engine::LogType::Log;
    // A desktop window shows the game and its mouse is the player's finger (--window);
    // --headless clears it again: the last of the two counts.
    bool window = false;
    bool help = false;
};

// Reads the arguments after the program name. A failure carries the message for the user:
// among others an unknown option, a value that does not parse, an address that is not http://
// or https://, and --rounds or --snapshots without --autoplay.
engine::Result<HostOptions> ParseCommandLine(std::span<const std::string_view> args);

std::string UsageText();

// On this machine the local reward backend also stands in for the payment service's authorize
// page: an authorize address under `base` that the game opens is answered at once, and the
// page's redirect back to the game arrives as a deep link, as it would on a phone. Other
// addresses go to the platform's browser.
void InstallLocalAuthorizePage(const std::string& base);

// The consent platform's dialog as the window draws it over the game (a question and two
// buttons), laid out from the window's size: the host draws it and finds the button under a
// click with the same rectangles (engine coordinates, origin bottom left).
struct ConsentDialogLayout {
    engine::Rect panel, question, accept, reject;
    ConsentDialogLayout(int width, int height);
};

// ---- 2. FrameCounter --------------------------------------------------------------------

// Counts the frames it has seen; the start-up scene's stand-in until the game scene loads.
class FrameCounter : public engine::Component {
public:
    std::int64_t frames() const { return frames_; }
    bool sawQuit() const { return sawQuit_; }

    void OnFrame() override { ++frames_; }
    void OnAppQuit() override { sawQuit_ = true; }

private:
    std::int64_t frames_ = 0;
    bool sawQuit_ = false;
};

// ---- 3. Host ----------------------------------------------------------------------------

class Host {
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailure = 1;
    static constexpr int kExitUsage = 2;

    // The store's file and the log file, inside the data folder.
    static constexpr std::string_view kStoreFileName = "prefs.db";
    static constexpr std::string_view kLogFileName = "hole.log";

    // Status and round lines go to `out`; a reason not to start goes to `err`.
    Host(HostOptions options, std::ostream& out, std::ostream& err);

    // Runs the game to the end and gives the process's exit status: kExitUsage for a data or
    // snapshots folder that cannot be written, kExitFailure for a game with no level to play
    // (each with one line on `err`), else kExitOk. Everything the run set up
    // (engine, hooks, store file, log file) is released again before it returns, so a process
    // may run a host more than once (tests do).
    int Run();

    // The whole program: parses `args` (after the program name), prints a command-line error
    // as one line to `err`, the usage for --help to `out`, and runs a Host.
    static int Main(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

    // Asks the running host to quit after the current frame. Safe from a signal handler.
    static void RequestStop() { stopRequested_.store(true); }

    const std::filesystem::path& dataFolder() const { return dataFolder_; }

    // Called after each frame (and, in a window, once the frame is shown) with the frame's
    // number from 1 and the window, null when headless: tests script the mouse, read the
    // pixels and take snapshots through it.
    using FrameHook = std::function<void(std::int64_t frame, engine::DesktopWindow* window)>;
    void SetFrameHook(FrameHook hook) { frameHook_ = std::move(hook); }

private:
    // True when `folder` can be written in (made when missing); else false, with one line
    // naming the folder and the reason on the error stream.
    bool UsableFolder(std::string_view what, const std::filesystem::path& folder);
    // From the game scene to the last frame; the exit status.
    int Play(engine::Engine& engine);
    void PrintStatus(std::int64_t frame);
    // Starts the publisher's services and reports their outcome on the output.
    void StartPublisherServices();
    // The reward-backend client, on the development address of --reward-backend, when the
    // scene has none of its own.
    void StartRewardsClient();

    HostOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::filesystem::path dataFolder_;
    FrameHook frameHook_;
    engine::Subscription coreStarted_;
    engine::Subscription coreFailed_;

    static std::atomic<bool> stopRequested_;
    static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");
};

}  // namespace hole
