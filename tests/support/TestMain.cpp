// The one main() of every test executable: the engine's log stays quiet unless a test fails
// to capture it, and randomness is seeded per test by the fixtures that need it.
//
// The data folder starts as a temporary folder of this process (removed at the end), so that a
// test or fixture that does not choose one, or puts back "the previous one", writes there and
// never into the user's own data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "tests/support/TempFolder.h"

namespace {

// The process's data folder, for the death-test children that gtest starts as new processes.
constexpr const char* kDataFolderVariable = "HOLE_TEST_DATA_FOLDER";

}  // namespace

// The leak checker of the sanitizer builds reads these: leaks of the desktop's own libraries
// that SDL loads for a window (the session bus client keeps its connection data until the
// process ends). Nothing of the game's is listed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::Debug::SetStderrLevel(engine::LogType::Warning);
    // A death test's child leaves through _exit, so a folder of its own would stay behind: it
    // works in its parent's, which outlives it.
    std::optional<engine::testing::TempFolder> data;
    const char* parents = std::getenv(kDataFolderVariable);
    if (!GTEST_FLAG_GET(internal_run_death_test).empty() && parents && *parents) {
        engine::Application::SetDataFolder(parents);
    } else {
        data.emplace("hole-test-data");
        ::setenv(kDataFolderVariable, data->path().c_str(), 1);
        engine::Application::SetDataFolder(data->path());
    }
    return RUN_ALL_TESTS();
}
