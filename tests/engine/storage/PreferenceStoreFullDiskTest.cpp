// The preference store on a small file system of its own that runs full or read-only: each
// start of the game is a child process that opens the store as the host does. The file system
// is a tmpfs mounted in a mount namespace of this test's thread, so that it goes with the test
// process whatever happens; where the process may not mount (not root, a container without the
// right), the tests skip.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLevel = "player.level";

// A 1 MiB tmpfs on a fresh folder, unmounted when it goes.
class SmallDisk {
public:
    // Empty when mounted; otherwise why not.
    std::optional<std::string> Mount() {
        // Once: the later tests of the process run in the same private namespace.
        static const int shared = unshare(CLONE_NEWNS) == 0 ? 0 : errno;
        if (shared != 0) return "no mount namespace: " + std::string(std::strerror(shared));
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return "mounts cannot be made private: " + std::string(std::strerror(errno));
        }
        if (mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=1m") != 0) {
            return "cannot mount a tmpfs: " + std::string(std::strerror(errno));
        }
        mounted_ = true;
        return std::nullopt;
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
    }

    fs::path Store() const { return folder_ / "prefs.db"; }
    fs::path Filler() const { return folder_ / "filler"; }

    // Writes a filler file until the disk has no byte left.
    void Fill() const {
        const int fd = open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'f');
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        const int error = errno;
        close(fd);
        ASSERT_EQ(error, ENOSPC);
    }

    bool ReadOnly(bool readOnly) const {
        return mount(nullptr, folder_.path().c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=1m") == 0;
    }

    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(entry.path());
        }
        return found;
    }

private:
    engine::testing::TempFolder folder_{"hole-prefs-disk"};
    bool mounted_ = false;
};

// What one start of the game saw and did.
struct Start {
    int levelAtStart = -1;
    bool persistent = false;
    bool saved = false;  // the won rounds' level is on file at quit
    std::vector<std::string> errors;

    bool Logged(std::string_view fragment) const {
        for (const std::string& line : errors) {
            if (line.find(fragment) != std::string::npos) return true;
        }
        return false;
    }
};

// Starts the game in a child process: opens the store, wins `wins` rounds (a frame each that
// raises the level), then, when `freeSpace` names a file, removes it as if the player made
// room, saves and quits.
Start Play(const fs::path& file, int wins, const fs::path& freeSpace = {}) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = testsupport::ForkChild([&] {
        close(fds[0]);
        LogCapture capture;
        std::ostringstream report;
        {
            auto opened = PreferenceStore::Open(file);
            if (!opened) {
                report << "-1 0 0\n" << opened.error() << '\n';
            } else {
                PreferenceStore& store = **opened;
                const int level = store.GetInt(kLevel);
                const bool persistent = store.IsPersistent();
                for (int round = 1; round <= wins; ++round) {
                    store.SetInt(kLevel, level + round);
                    store.FlushFrame();
                }
                if (!freeSpace.empty()) fs::remove(freeSpace);
                const bool saved = store.Save();
                report << level << ' ' << persistent << ' ' << saved << '\n';
            }
        }
        for (const std::string& line : capture.Messages(LogType::Error)) report << line << '\n';
        const std::string text = report.str();
        const bool sent = write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fds[1]);
        return sent ? 0 : 3;
    });
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game's start failed: " << status;

    Start start;
    std::istringstream lines(text);
    lines >> start.levelAtStart >> start.persistent >> start.saved;
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) start.errors.push_back(line);
    return start;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PreferenceStoreFullDiskTest, AGoodStoreIsLeftInPlaceAndTheLevelIsWrittenOnceSpaceIsBack) {
    SmallDisk disk;
    if (auto why = disk.Mount()) GTEST_SKIP() << *why;
    const fs::path file = disk.Store();

    const Start first = Play(file, 3);
    ASSERT_TRUE(first.saved);
    ASSERT_FALSE(fs::exists(file.string() + "-shm")) << "the store was not closed cleanly";
    const std::string onFile = ReadBytes(file);

    disk.Fill();
    const Start full = Play(file, 1);
    EXPECT_EQ(full.levelAtStart, 3) << "the player starts from nothing";
    EXPECT_FALSE(full.persistent);
    EXPECT_FALSE(full.saved) << "a level that is not on file counts as saved";
    ASSERT_EQ(full.errors.size(), 1u) << "said once";
    EXPECT_TRUE(full.Logged("cannot be written now")) << full.errors[0];
    EXPECT_TRUE(full.Logged("No space left on device")) << full.errors[0];
    EXPECT_FALSE(full.Logged("damaged") || full.Logged("moved aside")) << full.errors[0];
    EXPECT_TRUE(disk.AsideFiles().empty());
    EXPECT_TRUE(ReadBytes(file) == onFile);

    // Room is made during the next run: its save writes the level won on the full disk.
    const Start back = Play(file, 1, disk.Filler());
    EXPECT_EQ(back.levelAtStart, 3);
    EXPECT_TRUE(back.saved);

    const Start after = Play(file, 0);
    EXPECT_EQ(after.levelAtStart, 4);
    EXPECT_TRUE(after.persistent);
    EXPECT_TRUE(after.errors.empty()) << after.errors[0];
    EXPECT_TRUE(disk.AsideFiles().empty());
}

TEST(PreferenceStoreFullDiskTest, AReadOnlyFolderIsNotDamageAndTheStoreIsWrittenOnceItCanBe) {
    SmallDisk disk;
    if (auto why = disk.Mount()) GTEST_SKIP() << *why;
    const fs::path file = disk.Store();
    ASSERT_TRUE(Play(file, 2).saved);

    ASSERT_TRUE(disk.ReadOnly(true));
    const Start readOnly = Play(file, 1);
    EXPECT_EQ(readOnly.levelAtStart, 2);
    EXPECT_FALSE(readOnly.saved);
    ASSERT_EQ(readOnly.errors.size(), 1u);
    EXPECT_TRUE(readOnly.Logged("cannot be written now")) << readOnly.errors[0];
    EXPECT_TRUE(readOnly.Logged("folder cannot be written")) << readOnly.errors[0];
    EXPECT_FALSE(readOnly.Logged("damaged")) << readOnly.errors[0];

    ASSERT_TRUE(disk.ReadOnly(false));
    const Start writable = Play(file, 1);
    EXPECT_EQ(writable.levelAtStart, 2);
    EXPECT_TRUE(writable.saved);
    EXPECT_TRUE(writable.errors.empty());
    EXPECT_EQ(Play(file, 0).levelAtStart, 3);
    EXPECT_TRUE(disk.AsideFiles().empty());
}

}  // namespace
}  // namespace engine
