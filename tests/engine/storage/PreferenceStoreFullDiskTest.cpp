// The preference store on a small file system of its own that runs full or read-only: each
// start of the game is a child process that opens the store as the host does. The file system
// is a tmpfs mounted in a mount namespace of this test's thread, so that it goes with the test
// process whatever happens; where the process may not mount (not root, a container without the
// right), those tests skip, and a full disk injected through an SQLite VFS stands in for it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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

// While installed, the default SQLite VFS, which fails as a full disk does while `full` is set:
// a write that would make a file longer and a shared memory that would have to grow fail with
// ENOSPC; writes in place go through.
class InjectedFullDisk {
public:
    InjectedFullDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "hole-full-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &Open;
        sqlite3_vfs_register(&vfs_, /*makeDflt=*/1);
    }
    ~InjectedFullDisk() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    InjectedFullDisk(const InjectedFullDisk&) = delete;
    InjectedFullDisk& operator=(const InjectedFullDisk&) = delete;

    std::atomic<bool> full{false};

private:
    struct File {
        sqlite3_file base;
        InjectedFullDisk* disk;
        const char* name;  // SQLite keeps it valid while the file is open
        // The real VFS's file follows (SQLite aligns the whole to 8 bytes, as this is).
        sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<unsigned char*>(this) + sizeof(File)); }
    };
    static_assert(sizeof(File) % 8 == 0);
    static File& Of(sqlite3_file* file) { return *reinterpret_cast<File*>(file); }
    static int NoSpace(int code) {
        errno = ENOSPC;
        return code;
    }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* disk = static_cast<InjectedFullDisk*>(vfs->pAppData);
        File& f = Of(file);
        f.disk = disk;
        f.name = name;
        const int code = disk->real_->xOpen(disk->real_, name, f.Real(), flags, outFlags);
        file->pMethods = f.Real()->pMethods ? &kMethods : nullptr;
        return code;
    }

    static int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        File& f = Of(file);
        sqlite3_int64 size = 0;
        if (f.disk->full && f.Real()->pMethods->xFileSize(f.Real(), &size) == SQLITE_OK && offset + amount > size) {
            return NoSpace(SQLITE_FULL);
        }
        return f.Real()->pMethods->xWrite(f.Real(), data, amount, offset);
    }

    static int ShmMap(sqlite3_file* file, int region, int regionSize, int extend, void volatile** memory) {
        File& f = Of(file);
        struct stat shm {};
        if (f.disk->full && extend && f.name &&
            (stat((std::string(f.name) + "-shm").c_str(), &shm) != 0 ||
             shm.st_size < static_cast<off_t>(region + 1) * regionSize)) {
            return NoSpace(SQLITE_IOERR_SHMSIZE);
        }
        return f.Real()->pMethods->xShmMap(f.Real(), region, regionSize, extend, memory);
    }

    // Everything else goes to the real file as it is.
    template <auto Method, class... Args>
    static int Forward(sqlite3_file* file, Args... args) {
        sqlite3_file* real = Of(file).Real();
        return (real->pMethods->*Method)(real, args...);
    }
    static const sqlite3_io_methods kMethods;

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};

const sqlite3_io_methods InjectedFullDisk::kMethods = {
    3,
    &Forward<&sqlite3_io_methods::xClose>,
    &Forward<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>,
    &Write,
    &Forward<&sqlite3_io_methods::xTruncate, sqlite3_int64>,
    &Forward<&sqlite3_io_methods::xSync, int>,
    &Forward<&sqlite3_io_methods::xFileSize, sqlite3_int64*>,
    &Forward<&sqlite3_io_methods::xLock, int>,
    &Forward<&sqlite3_io_methods::xUnlock, int>,
    &Forward<&sqlite3_io_methods::xCheckReservedLock, int*>,
    &Forward<&sqlite3_io_methods::xFileControl, int, void*>,
    &Forward<&sqlite3_io_methods::xSectorSize>,
    &Forward<&sqlite3_io_methods::xDeviceCharacteristics>,
    &ShmMap,
    &Forward<&sqlite3_io_methods::xShmLock, int, int, int>,
    [](sqlite3_file* file) {
        sqlite3_file* real = Of(file).Real();
        real->pMethods->xShmBarrier(real);
    },
    &Forward<&sqlite3_io_methods::xShmUnmap, int>,
    &Forward<&sqlite3_io_methods::xFetch, sqlite3_int64, int, void**>,
    &Forward<&sqlite3_io_methods::xUnfetch, sqlite3_int64, void*>,
};

TEST(PreferenceStoreFullDiskTest, OnAnInjectedFullDiskTheLevelSurvivesAndIsWrittenOnceSpaceIsBack) {
    engine::testing::TempFolder folder("hole-prefs-vfs");
    const fs::path file = folder / "prefs.db";
    {
        auto store = PreferenceStore::Open(file);
        ASSERT_TRUE(store.ok()) << store.error();
        (*store)->SetInt(kLevel, 3);
        ASSERT_TRUE((*store)->Save());
    }
    ASSERT_FALSE(fs::exists(file.string() + "-shm"));
    const std::string onFile = ReadBytes(file);

    InjectedFullDisk disk;
    disk.full = true;
    LogCapture capture;
    auto opened = PreferenceStore::Open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    PreferenceStore& store = **opened;
    EXPECT_EQ(store.GetInt(kLevel), 3);
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    EXPECT_EQ(capture.Count(LogType::Error, "No space left on device"), 1);
    EXPECT_EQ(capture.Count(LogType::Error, "moved aside"), 0);
    store.SetInt(kLevel, 4);
    EXPECT_FALSE(store.FlushFrame());
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(ReadBytes(file) == onFile);

    disk.full = false;
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    opened = PreferenceStore::OpenInMemory();  // closes the file

    auto reopened = PreferenceStore::Open(file);
    ASSERT_TRUE(reopened.ok()) << reopened.error();
    EXPECT_EQ((*reopened)->GetInt(kLevel), 4);
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
    }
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
