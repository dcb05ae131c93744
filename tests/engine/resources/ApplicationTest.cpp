#include "engine/resources/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace engine {
namespace {

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
            had_ = true;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_, previous_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string previous_;
    bool had_ = false;
};

TEST(ApplicationTest, TheAssetsFolderIsTheOverrideOrOneHoldingTheProjectFile) {
    {
        ScopedEnv chosen("HOLE_ASSETS", "/somewhere/else/assets");
        EXPECT_EQ(Application::DefaultAssetsFolder(), std::filesystem::path("/somewhere/else/assets"));
    }
    // Without the override: beside or above the test program, or the source tree's, which is
    // the same folder wherever the build folder is.
    ScopedEnv none("HOLE_ASSETS", nullptr);
    const std::filesystem::path found = Application::DefaultAssetsFolder();
    EXPECT_TRUE(std::filesystem::is_regular_file(found / "project.json")) << found;
    EXPECT_TRUE(std::filesystem::equivalent(found, std::filesystem::path(HOLE_SOURCE_DIR) / "assets")) << found;
}

TEST(ApplicationTest, ATestStartsOnATemporaryDataFolderNotTheUsersOne) {
    // Whatever a test writes to the data folder without choosing one (the stand-ins' record
    // files, the download cache) stays in a folder of the test process.
    const std::filesystem::path data = Application::dataFolder();
    EXPECT_NE(data, Application::DefaultDataFolder());
    EXPECT_EQ(data.parent_path(), std::filesystem::temp_directory_path()) << data;
    EXPECT_TRUE(std::filesystem::is_directory(data / "cache")) << data;
}

}  // namespace
}  // namespace engine
