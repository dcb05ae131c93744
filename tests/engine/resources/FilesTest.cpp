/*
 * Tests the file helpers and the folders the application derives its paths from. SafeJoin is given
 * names that leave a folder, names that only look as if they did, and symbolic links. Reads and
 * writes are checked on real files under a temporary root. The last two tests change state of the
 * whole process, the data folder and an environment variable, and put it back afterwards.
 */
#include "engine/resources/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/resources/Application.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The working folder is one level below the temporary root, with a real sibling next to
        // it, so a name that climbs out reaches an existing folder and is not refused merely for
        // being absent.
        folder = root / "inside";
        fs::create_directories(folder / "sub");
        fs::create_directories(root / "outside");
    }
    engine::testing::TempFolder root{"files_test"};
    fs::path folder;
};

TEST_F(FilesTest, SafeJoinRefusesNamesThatLeaveTheFolder) {
    // Backslashes count as separators too, and "a/.." is refused because it names the folder
    // itself. The last name ends up inside again but leaves on the way. The explicit length keeps
    // the zero byte in "a\0b", which a plain literal would cut to "a".
    const std::string hostile[] = {"",         "/etc/passwd",  "..",       "../outside/x", "sub/../../outside",
                                   "a/..",     "./../x",       "a\\..\\b", "..\\x",        std::string("a\0b", 3),
                                   "//x",      "sub/../..",    "x/../../inside/y"};
    for (const std::string& name : hostile) {
        Result<fs::path> joined = SafeJoin(folder, name);
        EXPECT_FALSE(joined.ok()) << "accepted: " << name;
    }
}

TEST_F(FilesTest, SafeJoinKeepsOrdinaryNamesInside) {
    struct Case {
        const char* name;
        const char* expected;  // relative to the folder
    };
    // Only a part that is exactly ".." climbs, so "..e" and "..." are ordinary names. Single dots
    // and doubled slashes disappear from the result.
    const Case cases[] = {{"a.txt", "a.txt"},         {"sub/b.json", "sub/b.json"}, {"./c", "c"},
                          {"sub//d", "sub/d"},         {"..e", "..e"},             {"f/.../g", "f/.../g"},
                          {"名前/ファイル.txt", "名前/ファイル.txt"}};
    for (const Case& c : cases) {
        Result<fs::path> joined = SafeJoin(folder, c.name);
        ASSERT_TRUE(joined.ok()) << c.name << ": " << joined.error();
        EXPECT_EQ(joined.value(), (folder / PathFromUtf8(c.expected)).lexically_normal()) << c.name;
    }
}

TEST_F(FilesTest, SafeJoinFollowsSymbolicLinksOut) {
    // Both links lie inside the folder by name, so the decision has to rest on where they point:
    // one to the sibling, the other to a subfolder. The file below the alias need not exist.
    fs::create_symlink(root / "outside", folder / "escape");
    fs::create_symlink(folder / "sub", folder / "alias");
    EXPECT_FALSE(SafeJoin(folder, "escape/secret.txt").ok());
    EXPECT_FALSE(SafeJoin(folder, "escape").ok());
    EXPECT_TRUE(SafeJoin(folder, "alias/file.txt").ok());
}

TEST_F(FilesTest, WritesReplaceWholeFilesAndReadsHonourTheLimit) {
    const fs::path file = folder / "deep" / "er" / "data.bin";
    // The folders deep/er do not exist yet, so the write has to create them.
    ASSERT_TRUE(Files::WriteText(file, "first version").ok());
    // Shorter than the first text, so a write that did not truncate would leave its tail behind.
    ASSERT_TRUE(Files::WriteText(file, "second").ok());
    Result<std::string> text = Files::ReadText(file);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(text.value(), "second");
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    const std::uint8_t bytes[] = {0, 1, 255};
    ASSERT_TRUE(Files::WriteBytes(file, bytes).ok());
    Result<std::vector<std::uint8_t>> read = Files::ReadBytes(file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), (std::vector<std::uint8_t>{0, 1, 255}));

    // Three bytes against a limit of two: the read fails and does not return a shortened result.
    EXPECT_FALSE(Files::ReadBytes(file, 2).ok());
    EXPECT_FALSE(Files::ReadText(folder / "missing.txt").ok());
    EXPECT_FALSE(Files::ReadText(folder).ok());  // a folder is not a file
}

TEST_F(FilesTest, ApplicationFoldersFollowTheDataFolder) {
    // The data folder is shared by the process and the temporary root is deleted after the test,
    // so the old value must be restored.
    const fs::path previous = Application::dataFolder();
    Application::SetDataFolder(root / "data");
    EXPECT_EQ(Application::persistentDataPath(), root / "data");
    EXPECT_EQ(Application::temporaryCachePath(), root / "data" / "cache");
    EXPECT_TRUE(fs::is_directory(root / "data" / "cache"));
    Application::SetDataFolder(previous);
}

TEST_F(FilesTest, DefaultFoldersComeFromTheEnvironmentAndTheSourceTree) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Copied before the first setenv, which may invalidate the pointer from getenv. After that the
    // pointer is only compared with null, to choose between restoring and unsetting.
    const std::string saved = xdg ? xdg : "";
    ::setenv("XDG_DATA_HOME", "/srv/xdg", 1);
    EXPECT_EQ(Application::DefaultDataFolder(), fs::path("/srv/xdg/hole"));
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
    EXPECT_NE(Application::DefaultDataFolder(), fs::path("relative/dir/hole"));
    if (xdg) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_TRUE(fs::is_regular_file(Application::DefaultAssetsFolder() / "project.json"))
        << Application::DefaultAssetsFolder();
    // Streaming assets have no folder of their own; the path is the assets folder.
    EXPECT_EQ(Application::streamingAssetsPath(), Application::assetsFolder());
}

}  // namespace
}  // namespace engine
