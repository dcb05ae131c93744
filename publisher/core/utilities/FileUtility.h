#pragma once
// File access relative to the application's folders.
//
// Sections:
//   1. TargetDirectory and the cached folder paths (Application)
//   2. FileUtility: paths, reading, writing, moving, folders
//
// Paths are UTF-8. A relative path that arrives from outside (configuration, server replies)
// must stay inside its folder: paths with ".." segments, absolute paths, back slashes and NUL
// bytes are refused for every folder but Global, and IsPlainName checks a single file name.
//
// Expected conditions (a missing file or folder, refused access, a full disk) are swallowed:
// the operation gives none or false. Any other file-system error goes through the error policy.
// The packaged application folder (StreamingAssets) is read-only at run time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Mirelo {

// ---- 1. Folders --------------------------------------------------------------------------------

enum class TargetDirectory : std::int32_t {
    Global = 0,  // the path is used as given
    DataPath = 1,
    PersistentDataPath = 2,
    Cache = 3,
    StreamingAssets = 4,
};

// The folder paths, read once from the engine when the application loads so that worker threads
// can use them later.
class Application {
public:
    struct Paths {
        std::string dataPath;
        std::string persistentDataPath;
        std::string temporaryCachePath;
        std::string streamingAssetsPath;
        bool isBatchMode = false;
    };

    static void CacheRuntimeValues(const Paths& paths);
    static const std::string& DataPath();
    static const std::string& PersistentDataPath();
    static const std::string& TemporaryCachePath();
    // The folder that holds the packaged files on this platform (read-only).
    static const std::string& StreamingAssetsPath();
    static bool IsBatchMode();
};

// ---- 2. FileUtility ----------------------------------------------------------------------------

class FileUtility {
public:
    // The full path of a relative path in a folder; empty (and the error through the policy)
    // for a path that would leave the folder, or for an unknown folder.
    static std::string GetGlobalPathToFile(std::string_view relativeFilePath, TargetDirectory targetDirectory);

    // A relative path that stays inside its folder: not empty, not absolute, no ".." segment,
    // no back slash or NUL.
    static bool IsSafeRelativePath(std::string_view path);
    // One file or folder name: a safe relative path without any "/".
    static bool IsPlainName(std::string_view name);

    static bool FileExists(std::string_view relativePath, TargetDirectory targetDirectory);
    static std::optional<std::string> ReadTextFile(std::string_view relativePath, TargetDirectory targetDirectory);
    static std::optional<std::vector<std::uint8_t>> ReadBinaryFile(std::string_view relativePath,
                                                                   TargetDirectory targetDirectory);
    // Create the parent folder first; false when nothing was written.
    static bool WriteTextFile(std::string_view relativePath, std::string_view text, TargetDirectory targetDirectory);
    static bool WriteBinaryFile(std::string_view relativePath, const std::vector<std::uint8_t>& bytes,
                                TargetDirectory targetDirectory);
    // Write on a worker thread and call `done` there with the outcome.
    static void WriteTextFileAsync(std::string relativePath, std::string text, TargetDirectory targetDirectory,
                                   std::function<void(bool)> done);
    static void WriteBinaryFileAsync(std::string relativePath, std::vector<std::uint8_t> bytes,
                                     TargetDirectory targetDirectory, std::function<void(bool)> done);
    static bool DeleteFile(std::string_view relativePath, TargetDirectory targetDirectory);
    static bool MoveFile(std::string_view oldRelativePath, std::string_view newRelativePath,
                         TargetDirectory targetDirectory);
    static bool CreateDirectory(std::string_view relativePath, TargetDirectory targetDirectory);
    static bool DeleteDirectory(std::string_view relativePath, TargetDirectory targetDirectory);
    static bool DirectoryExists(std::string_view relativePath, TargetDirectory targetDirectory);

    // The non-empty parts joined with "/" (none added after a part that already ends with one).
    static std::string CombinePath(const std::vector<std::string_view>& paths);
    // A path with "://" unchanged, any other with "file://" in front.
    static std::string FixPathFileProtocol(std::string_view filePath);

    static std::uint32_t GetHResultFromErrorCode(std::uint32_t code) { return code | 0x80070000u; }
    static std::uint32_t GetErrorCodeFromHresult(std::uint32_t hResult) { return hResult & ~0x80070000u; }
};

}  // namespace Mirelo
