#pragma once
// Application: where the running game keeps its files, and what it is running on.
//
//   data folder          the player's own files (preference store, logs, downloads). The host
//                        passes --data DIR; otherwise $XDG_DATA_HOME/hole, else
//                        ~/.local/share/hole. persistentDataPath is this folder and
//                        temporaryCachePath its "cache" folder below it.
//   assets folder        the packaged, read-only resources (scenes, prefabs, data assets,
//                        configuration); streamingAssetsPath and dataPath name it. Unless
//                        SetAssetsFolder chose one: $HOLE_ASSETS when set; else the first
//                        "assets" (or "share/hole/assets") folder holding a project.json next
//                        to the executable or above it; else the assets folder of the source
//                        tree the build was made from. The host, the tests and an installed
//                        game all find it this way.
//
// Every getter is safe from any thread; the setters are for start-up and tests. Paths built
// from outside input below either folder go through SafeJoin (Files.h).

#include <filesystem>
#include <string>

#include "engine/resources/Files.h"

namespace engine {

class Application {
public:
    // Sets the data folder and makes it (and its cache folder); a folder that cannot be made
    // is logged as an error and kept, so the failure shows again where files are written.
    static void SetDataFolder(const std::filesystem::path& folder);
    static std::filesystem::path dataFolder();
    static std::filesystem::path persistentDataPath();
    static std::filesystem::path temporaryCachePath();

    static void SetAssetsFolder(const std::filesystem::path& folder);
    static std::filesystem::path assetsFolder();
    static std::filesystem::path streamingAssetsPath();
    static std::filesystem::path dataPath();

    // True while the game runs (the default); tools that only read data may clear it.
    static bool isPlaying();
    static void SetPlaying(bool playing);

    // "LinuxPlayer" on this machine; tests may pretend to be elsewhere ("Android").
    static std::string platform();
    static void SetPlatform(std::string platform);

    // The defaults described above, worked out from the environment now.
    static std::filesystem::path DefaultDataFolder();
    static std::filesystem::path DefaultAssetsFolder();
};

}  // namespace engine
