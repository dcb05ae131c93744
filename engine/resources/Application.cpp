/*
 * Answers where the game keeps its files and what it runs on, from one process-wide state behind a
 * mutex. A folder that was never set is worked out from the environment on the first request and
 * then kept, so later changes to the environment have no effect on it. A setter called after that
 * still replaces it. The other folder getters derive their answer from dataFolder or assetsFolder
 * and hold no state of their own.
 */
#include "engine/resources/Application.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/log/Debug.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The two folders are optional so that "not chosen yet" differs from any real path, even an empty
// one.
struct State {
    std::mutex mutex;
    std::optional<fs::path> dataFolder;
    std::optional<fs::path> assetsFolder;
    bool playing = true;
    std::string platform = "LinuxPlayer";
};

// Built on first use, so code that runs during static initialisation can already call it.
State& TheState() {
    static State state;
    return state;
}

void MakeFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) Debug::LogError("The folder \"" + PathToUtf8(folder) + "\" cannot be made: " + ec.message());
}

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

}  // namespace

void Application::SetDataFolder(const fs::path& folder) {
    {
        // The lock covers only the assignment; making folders and logging happen after it is
        // released, so slow disk work holds up no getter.
        std::lock_guard lock(TheState().mutex);
        TheState().dataFolder = folder;
    }
    MakeFolder(folder);
    MakeFolder(folder / "cache");
}

fs::path Application::dataFolder() {
    std::lock_guard lock(TheState().mutex);
    // The default is worked out with the mutex held. The mutex is not recursive, so
    // DefaultDataFolder must not call a getter of this class. Unlike SetDataFolder, this makes no
    // folder on disk.
    if (!TheState().dataFolder) TheState().dataFolder = DefaultDataFolder();
    return *TheState().dataFolder;
}

fs::path Application::persistentDataPath() { return dataFolder(); }

fs::path Application::temporaryCachePath() { return dataFolder() / "cache"; }

void Application::SetAssetsFolder(const fs::path& folder) {
    std::lock_guard lock(TheState().mutex);
    TheState().assetsFolder = folder;
}

fs::path Application::assetsFolder() {
    std::lock_guard lock(TheState().mutex);
    if (!TheState().assetsFolder) TheState().assetsFolder = DefaultAssetsFolder();
    return *TheState().assetsFolder;
}

fs::path Application::streamingAssetsPath() { return assetsFolder(); }

fs::path Application::dataPath() { return assetsFolder(); }

bool Application::isPlaying() {
    std::lock_guard lock(TheState().mutex);
    return TheState().playing;
}

void Application::SetPlaying(bool playing) {
    std::lock_guard lock(TheState().mutex);
    TheState().playing = playing;
}

std::string Application::platform() {
    std::lock_guard lock(TheState().mutex);
    return TheState().platform;
}

void Application::SetPlatform(std::string platform) {
    std::lock_guard lock(TheState().mutex);
    TheState().platform = std::move(platform);
}

fs::path Application::DefaultDataFolder() {
    // Only an absolute XDG_DATA_HOME counts: a relative one would move with the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "hole";
    // A variable that is set but empty counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "hole";
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    return (ec ? fs::path("/tmp") : temp) / "hole";
}

fs::path Application::DefaultAssetsFolder() {
    // 1. The override, for a game or a test run against other assets.
    if (const char* chosen = std::getenv("HOLE_ASSETS"); chosen && *chosen) return fs::path(chosen);
    // 2. Beside the executable or above it: a build tree below the source tree, a game copied
    //    with its assets, or an installed game (<prefix>/bin/hole, <prefix>/share/hole/assets).
    const fs::path start = ExecutableFolder();
    std::error_code ec;
    // For /opt/game/bin/hole the walk starts at /opt/game/bin, then tries /opt/game, where
    // share/hole/assets matches an installed game. The nearest folder wins, and "assets" wins over
    // "share/hole/assets" at the same level.
    for (fs::path folder = start; !folder.empty(); folder = folder.parent_path()) {
        if (fs::is_regular_file(folder / "assets" / "project.json", ec)) return folder / "assets";
        if (fs::is_regular_file(folder / "share" / "hole" / "assets" / "project.json", ec)) {
            return folder / "share" / "hole" / "assets";
        }
        // The parent of "/" is "/" again, so the empty-path test alone would never end the loop.
        if (folder == folder.root_path()) break;
    }
#ifdef HOLE_BUILD_ASSETS_DIR
    // 3. The source tree the build was made from, wherever the build folder is.
    if (fs::is_regular_file(fs::path(HOLE_BUILD_ASSETS_DIR) / "project.json", ec)) return HOLE_BUILD_ASSETS_DIR;
#endif
    // Nothing was found: this path is returned unchecked, and the failure shows when a resource is
    // looked up.
    return start / "assets";
}

}  // namespace engine
