#pragma once
// The cache on disk: where a URL's file lives, the metadata file beside it, and the file
// operations of the cache (up-to-date test, delete, move, listing, access times).
//
// Sections:
//   1. Folders and names (the URL hash, base names)
//   2. Metadata files
//   3. Cache operations
//
// Every path here is relative to the persistent data folder and uses "/" between folders. A
// relative path is turned into a file-system path only through SafeJoin, so a name that would
// leave the persistent data folder is refused instead of touching anything outside it.
// Everything runs on the main thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "publisher/core/assets/AssetsTypes.h"

namespace Mirelo::Assets {

class AssetCache {
public:
    // ---- 1. Folders and names

    static constexpr std::string_view ConfiguredResourcesFolder = "AssetBundles";
    static constexpr std::string_view TemporaryResourcesFolder = "Temp";
    static constexpr std::string_view MetaExtension = ".meta";

    // The persistent data folder the cache lives in.
    static std::filesystem::path PersistentDataPath();
    // The folder of the files shipped with the application (read-only).
    static std::filesystem::path StreamingAssetsPath();
    // The absolute path of a cache-relative path; an error for a path that leaves the folder.
    static engine::Result<std::filesystem::path> AbsolutePath(std::string_view relativePath);

    // The 32-bit text hash over the UTF-16 code units of the URL. Cache names depend on it:
    // changing it orphans every cached temporary file of an earlier run.
    static std::int32_t UrlHash(std::string_view url);
    // "Temp/<file name without extension>_<|hash|>".
    static std::string TemporaryBaseName(std::string_view url);

    // ---- 2. Metadata files

    // Writes path + ".meta"; throws InvalidOperationException when the file at path is missing.
    static void CreateFileMeta(std::string_view path, std::uint32_t version, std::string_view mimeType,
                               std::string_view fileExtension);
    // The metadata at metaPath (a ".meta" file); none when missing, unreadable or not ours.
    static std::optional<AssetMetadata> ReadMeta(std::string_view metaPath);

    // ---- 3. Cache operations

    struct LocatedFile {
        std::string path;  // base name, plus the extension when metadata exists
        std::optional<AssetMetadata> metadata;
    };
    static LocatedFile GetTemporaryCachePathForUrl(std::string_view url);
    // The cached file of a base name (a path without the extension its content type gave it):
    // the base name plus the extension its metadata names, or the base name alone when there
    // is no readable metadata.
    static LocatedFile LocateCachedFile(std::string_view basePath);

    struct CachedFile {
        std::optional<std::string> path;
        bool upToDate = false;
    };
    static CachedFile GetCachedFilePathForUrl(std::string_view url, std::uint32_t version);

    static bool IsCachedVersionUpToDate(std::string_view path, std::uint32_t requiredVersion);
    // The same for the file of a base name (LocateCachedFile): its file and metadata exist and
    // the metadata's version is at least the required one.
    static bool IsCachedFileUpToDate(std::string_view basePath, std::uint32_t requiredVersion);

    // Deletes the file and its metadata; with the flag also the parent folders that are left
    // empty, from the file's folder upwards.
    static void DeleteFile(std::string_view path, bool deleteEmptyParentDirectories);
    // Moves a file and its metadata together, only when both exist.
    static bool MoveFile(std::string_view oldPath, std::string_view newPath);
    // Moves the file of a base name with its metadata to another base name (the file keeps its
    // extension), only when both exist.
    static bool MoveCachedFile(std::string_view oldBasePath, std::string_view newBasePath);

    struct ListedFile {
        std::string path;      // the metadata path without ".meta", plus the file's extension
        std::string basePath;  // the metadata path without ".meta"
    };
    // Every cached file under the folder at any depth; an empty list for a missing folder, none
    // when a metadata file could not be read.
    static std::optional<std::vector<ListedFile>> GetFilesInDirectory(std::string_view folder);

    // When the file was last used: the later of its access and modification times, because
    // many file systems record access times lazily or not at all. None when it is missing.
    static std::optional<std::chrono::system_clock::time_point> LastUseTime(std::string_view path);
    // Marks the file as used now (its access time), so a file served from the cache is kept.
    static void TouchAccessTime(std::string_view path);
};

}  // namespace Mirelo::Assets
