/*
 * Turns a relative path and a folder choice into a path on disk and runs file operations on it,
 * giving false or none when they fail. The operations get their path from LocalPath, where an
 * empty string means refused, and stop there. System errors mostly go through HandleIoException,
 * which drops the expected ones and gives the rest to the error policy; since that policy may
 * throw, callers must be ready for an exception as well as a failed result. The folder paths are
 * shared by all threads behind a lock and should be set through CacheRuntimeValues before paths
 * are built from them.
 */
#include "publisher/core/utilities/FileUtility.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/resources/Files.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

namespace fs = std::filesystem;

namespace {

// The folder paths are set once at start-up (and again by tests). Every set makes a new snapshot
// and keeps the earlier ones, so that a reference a getter handed out stays valid and keeps
// naming the folder it named, on any thread, however often the paths change.
struct PathState {
    // Getters hold this shared; CacheRuntimeValues holds it exclusively while it adds a snapshot
    // and moves `current`.
    std::shared_mutex mutex;
    std::vector<std::unique_ptr<const Application::Paths>> snapshots;
    const Application::Paths* current = nullptr;

    // Starting with a default snapshot keeps `current` from ever being null: a getter called
    // before CacheRuntimeValues gives an empty string.
    PathState() {
        snapshots.push_back(std::make_unique<const Application::Paths>());
        current = snapshots.back().get();
    }
};

// A function-local static is built on first use, and only once even when several threads arrive
// together, so the start-up order of other static objects does not matter.
PathState& Paths() {
    static PathState state;
    return state;
}

// The member pointer selects which folder to read. The lock covers only the look-up; the returned
// reference outlives it because snapshots are neither changed nor freed while the program runs.
const std::string& PathField(std::string Application::Paths::*field) {
    std::shared_lock lock(Paths().mutex);
    return Paths().current->*field;
}

// The relative path inside the folder, once it is clear that it stays there with symbolic
// links followed (a link inside the folder may point anywhere); empty, with the error through
// the policy, when it does not.
std::string JoinInside(const std::string& folder, std::string_view relativePath) {
    if (!folder.empty()) {
        if (auto checked = engine::SafeJoin(engine::PathFromUtf8(folder), relativePath); !checked) {
            Exceptions::Throw(ArgumentException("The path '" + std::string(relativePath) + "' leaves its folder.",
                                                "relativeFilePath"));
            // Reached when the policy logs instead of raising; callers take the empty path as a
            // refusal.
            return {};
        }
    }
    return FileUtility::CombinePath({folder, relativePath});
}

// Swallows the conditions a device meets in normal use (missing files, refused access, a full
// disk, memory or sharing trouble) and hands every other error to the error policy.
void HandleIoException(const std::error_code& error, std::string_view operation, std::string_view path) {
    if (!error) return;
    switch (error.value()) {
        // These are errno numbers, which is why the stream code wraps errno in the generic
        // category. EIO, for example, is not listed and so reaches the policy.
        case ENOENT: case ENOTDIR: case EACCES: case EPERM: case ENOMEM: case EBUSY: case ETXTBSY:
        case ENOSPC: case EDQUOT: case EROFS: case EEXIST: case ENOTEMPTY: case EISDIR:
            return;
        default:
            Exceptions::Throw(IOException(std::string(operation) + " failed for " + std::string(path) + ": " +
                                              error.message(),
                                          error.value()));
    }
}

// True means refused, and the caller must stop; `isWrite` only selects the message.
bool RefuseInStreamingAssets(TargetDirectory target, bool isWrite) {
    if (target != TargetDirectory::StreamingAssets) return false;
    engine::Debug::LogError(isWrite ? "You can't write to Streaming assets in runtime!"
                                    : "You can't modify Streaming Assets in runtime!");
    return true;
}

// The path on this machine's file system. The packaged archive of the device is a read-only
// folder here, so files inside it are read from that folder.
std::string LocalPath(std::string_view relativePath, TargetDirectory target) {
    if (target == TargetDirectory::StreamingAssets) {
        if (!FileUtility::IsSafeRelativePath(relativePath)) {
            Exceptions::Throw(ArgumentException("The path '" + std::string(relativePath) +
                                                    "' leaves its folder.",
                                                "relativeFilePath"));
            return {};
        }
        return JoinInside(Application::StreamingAssetsPath(), relativePath);
    }
    return FileUtility::GetGlobalPathToFile(relativePath, target);
}

// Success is judged by the error code, not by the result of create_directories, which is false
// when the folder already exists.
bool EnsureParent(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare name such as "a.txt", possible with Global, has no parent part and is refused here.
    if (parent.empty()) {
        engine::Debug::LogError("Can't get parent directory of target path " + path);
        return false;
    }
    std::error_code error;
    fs::create_directories(parent, error);
    HandleIoException(error, "Creating a folder", parent.string());
    return !error;
}

// Serves text and binary alike, as it needs only data() and size(). Opening with trunc discards
// the content of an existing file, so the new bytes replace it rather than being appended.
template <class Bytes>
bool WriteBytes(std::string_view relativePath, const Bytes& bytes, TargetDirectory target) {
    if (RefuseInStreamingAssets(target, true)) return false;
    const std::string path = LocalPath(relativePath, target);
    if (path.empty() || !EnsureParent(path)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        HandleIoException(std::error_code(errno, std::generic_category()), "Writing", path);
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer. Done explicitly, it lets a failure that shows only at the flush,
    // such as a full disk, be seen by the check below; the destructor would hide it.
    out.close();
    if (!out) {
        // The stream may fail without setting errno. EIO stands in then, because a zero code would
        // count as no error and HandleIoException would return at once.
        HandleIoException(std::error_code(errno ? errno : EIO, std::generic_category()), "Writing", path);
        return false;
    }
    return true;
}

// An existing empty file gives an empty value, which differs from the none of a file that could
// not be opened.
template <class Bytes>
std::optional<Bytes> ReadBytes(std::string_view relativePath, TargetDirectory target) {
    const std::string path = LocalPath(relativePath, target);
    if (path.empty()) return std::nullopt;
    std::error_code error;
    // A folder also ends here, without an error code, so it gives none and nothing is reported.
    if (!fs::is_regular_file(path, error)) {
        HandleIoException(error, "Reading", path);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        HandleIoException(std::error_code(errno, std::generic_category()), "Reading", path);
        return std::nullopt;
    }
    Bytes bytes;
    const auto size = fs::file_size(path, error);
    if (!error) bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Trims to what was really read: if the file shrank from 100 to 60 bytes after its size was
    // taken, 60 remain.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

// Adds a copy of the paths and makes it current. References handed out earlier keep showing the
// old folders, so code that must follow a change has to call the getter again.
void Application::CacheRuntimeValues(const Paths& paths) {
    // The qualification is needed: inside Application, plain Paths names the nested struct, not
    // the function.
    PathState& state = Mirelo::Paths();
    std::unique_lock lock(state.mutex);
    state.snapshots.push_back(std::make_unique<const Paths>(paths));
    state.current = state.snapshots.back().get();
}
const std::string& Application::DataPath() { return PathField(&Paths::dataPath); }
const std::string& Application::PersistentDataPath() { return PathField(&Paths::persistentDataPath); }
const std::string& Application::TemporaryCachePath() { return PathField(&Paths::temporaryCachePath); }
const std::string& Application::StreamingAssetsPath() { return PathField(&Paths::streamingAssetsPath); }
// Returned by value, so nothing refers to the snapshot once the lock is released.
bool Application::IsBatchMode() {
    std::shared_lock lock(Mirelo::Paths().mutex);
    return Mirelo::Paths().current->isBatchMode;
}

bool FileUtility::IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos || path.find("://") != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // Walks the segments between slashes. For "a/.." the first is "a", then start becomes 2 and
    // the rest is "..", which is refused. Only whole segments count: "a..b" passes, while "a/../b"
    // is refused although it would end inside the folder.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// "." is excluded because it names the folder itself; ".." has already failed the first test.
bool FileUtility::IsPlainName(std::string_view name) {
    return IsSafeRelativePath(name) && name.find('/') == std::string_view::npos && name != ".";
}

std::string FileUtility::GetGlobalPathToFile(std::string_view relativeFilePath, TargetDirectory targetDirectory) {
    if (targetDirectory == TargetDirectory::Global) return std::string(relativeFilePath);
    const int value = static_cast<int>(targetDirectory);
    // The enum can hold any 32-bit value after a cast, for instance from a stored number, so 7 is
    // caught here before the switch.
    if (value < 0 || value > static_cast<int>(TargetDirectory::StreamingAssets)) {
        Exceptions::Throw(ArgumentOutOfRangeException("targetDirectory"));
        return {};
    }
    if (!IsSafeRelativePath(relativeFilePath)) {
        Exceptions::Throw(ArgumentException("The path '" + std::string(relativeFilePath) + "' leaves its folder.",
                                            "relativeFilePath"));
        return {};
    }
    switch (targetDirectory) {
        case TargetDirectory::DataPath: return JoinInside(Application::DataPath(), relativeFilePath);
        case TargetDirectory::PersistentDataPath: return JoinInside(Application::PersistentDataPath(), relativeFilePath);
        case TargetDirectory::Cache: return JoinInside(Application::TemporaryCachePath(), relativeFilePath);
        case TargetDirectory::StreamingAssets:
            return CombinePath({"jar:file://" + Application::DataPath() + "!/assets", relativeFilePath});
        default: return {};
    }
}

// True for regular files only; a folder of that name gives false.
bool FileUtility::FileExists(std::string_view relativePath, TargetDirectory targetDirectory) {
    const std::string path = LocalPath(relativePath, targetDirectory);
    if (path.empty()) return false;
    std::error_code error;
    const bool exists = fs::is_regular_file(path, error);
    HandleIoException(error, "Checking", path);
    return exists;
}

std::optional<std::string> FileUtility::ReadTextFile(std::string_view relativePath, TargetDirectory targetDirectory) {
    // The bytes are returned as stored: no line-end conversion and no removal of a byte order
    // mark.
    return ReadBytes<std::string>(relativePath, targetDirectory);
}

std::optional<std::vector<std::uint8_t>> FileUtility::ReadBinaryFile(std::string_view relativePath,
                                                                     TargetDirectory targetDirectory) {
    return ReadBytes<std::vector<std::uint8_t>>(relativePath, targetDirectory);
}

bool FileUtility::WriteTextFile(std::string_view relativePath, std::string_view text, TargetDirectory targetDirectory) {
    return WriteBytes(relativePath, text, targetDirectory);
}

bool FileUtility::WriteBinaryFile(std::string_view relativePath, const std::vector<std::uint8_t>& bytes,
                                  TargetDirectory targetDirectory) {
    return WriteBytes(relativePath, bytes, targetDirectory);
}

// The arguments are taken by value and moved into the thread, which outlives this call. Each call
// starts its own detached thread, so nothing orders two writes and completion is known only
// through `done`.
void FileUtility::WriteTextFileAsync(std::string relativePath, std::string text, TargetDirectory targetDirectory,
                                     std::function<void(bool)> done) {
    std::thread([relativePath = std::move(relativePath), text = std::move(text), targetDirectory,
                 done = std::move(done)] {
        bool written = false;
        // The policy may raise inside the write, and an exception that leaves a thread's function
        // ends the program. It is logged here and reported as false.
        try {
            written = WriteTextFile(relativePath, text, targetDirectory);
        } catch (const std::exception& e) {
            engine::Debug::LogException(e, "FileUtility::WriteTextFileAsync");
        }
        // Runs outside the try block, so `done` must not throw.
        if (done) done(written);
    }).detach();
}

void FileUtility::WriteBinaryFileAsync(std::string relativePath, std::vector<std::uint8_t> bytes,
                                       TargetDirectory targetDirectory, std::function<void(bool)> done) {
    std::thread([relativePath = std::move(relativePath), bytes = std::move(bytes), targetDirectory,
                 done = std::move(done)] {
        bool written = false;
        try {
            written = WriteBinaryFile(relativePath, bytes, targetDirectory);
        } catch (const std::exception& e) {
            engine::Debug::LogException(e, "FileUtility::WriteBinaryFileAsync");
        }
        // As in the text variant, `done` is called after a failure too, with false, and may be
        // left empty.
        if (done) done(written);
    }).detach();
}

bool FileUtility::DeleteFile(std::string_view relativePath, TargetDirectory targetDirectory) {
    if (RefuseInStreamingAssets(targetDirectory, false)) return false;
    const std::string path = LocalPath(relativePath, targetDirectory);
    if (path.empty()) return false;
    std::error_code error;
    // fs::remove would also delete an empty folder; this test limits the method to files. A
    // missing file gives false without a report.
    if (!fs::is_regular_file(path, error)) return false;
    const bool removed = fs::remove(path, error);
    HandleIoException(error, "Deleting", path);
    return removed;
}

// Both paths are resolved in the same folder, so a file cannot be moved from one TargetDirectory
// to another.
bool FileUtility::MoveFile(std::string_view oldRelativePath, std::string_view newRelativePath,
                           TargetDirectory targetDirectory) {
    if (RefuseInStreamingAssets(targetDirectory, false)) return false;
    const std::string from = LocalPath(oldRelativePath, targetDirectory);
    const std::string to = LocalPath(newRelativePath, targetDirectory);
    if (from.empty() || to.empty()) return false;
    std::error_code error;
    // On POSIX systems rename replaces an existing file without complaint, so an occupied target
    // must be refused first.
    if (fs::exists(to, error)) {
        engine::Debug::LogError("Cannot move file to the occupied path.");
        return false;
    }
    if (!EnsureParent(to)) return false;
    // A missing source is noticed only here, after the target's parent folder has been created.
    fs::rename(from, to, error);
    HandleIoException(error, "Moving", from);
    return !error;
}

// Creates missing parents too, and gives true when the folder already exists.
bool FileUtility::CreateDirectory(std::string_view relativePath, TargetDirectory targetDirectory) {
    if (RefuseInStreamingAssets(targetDirectory, false)) return false;
    const std::string path = LocalPath(relativePath, targetDirectory);
    if (path.empty()) return false;
    std::error_code error;
    fs::create_directories(path, error);
    HandleIoException(error, "Creating a folder", path);
    return !error;
}

bool FileUtility::DeleteDirectory(std::string_view relativePath, TargetDirectory targetDirectory) {
    if (RefuseInStreamingAssets(targetDirectory, false)) return false;
    const std::string path = LocalPath(relativePath, targetDirectory);
    if (path.empty()) return false;
    std::error_code error;
    const auto removed = fs::remove_all(path, error);
    HandleIoException(error, "Deleting a folder", path);
    // The count includes the folder itself: one holding two files gives 3, and a missing one gives
    // 0 and so false. The error must be tested as well, because on failure remove_all returns the
    // largest value of its type, which is above 0.
    return !error && removed > 0;
}

bool FileUtility::DirectoryExists(std::string_view relativePath, TargetDirectory targetDirectory) {
    const std::string path = LocalPath(relativePath, targetDirectory);
    if (path.empty()) return false;
    std::error_code error;
    // An error here simply reads as false and does not go to the policy.
    return fs::is_directory(path, error);
}

// Empty parts are dropped first, so they add no slash and back() below is valid. {"/data/", "a",
// "", "b"} gives "/data/a/b". Only the end of a part is examined: {"a", "/b"} gives "a//b".
std::string FileUtility::CombinePath(const std::vector<std::string_view>& paths) {
    std::vector<std::string_view> parts;
    for (std::string_view p : paths)
        if (!p.empty()) parts.push_back(p);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += parts[i];
        if (i + 1 < parts.size() && parts[i].back() != '/') out += '/';
    }
    return out;
}

std::string FileUtility::FixPathFileProtocol(std::string_view filePath) {
    if (filePath.find("://") != std::string_view::npos) return std::string(filePath);
    return "file://" + std::string(filePath);
}

}  // namespace Mirelo
