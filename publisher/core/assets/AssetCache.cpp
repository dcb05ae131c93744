/*
 * Keeps downloaded files under the persistent data folder, each described by a small JSON metadata
 * file that holds its version, MIME type and extension. An address is turned into a stable base
 * name, the metadata beside that name supplies the extension, and the stored version is then
 * compared with the required one. A file without readable metadata counts as not cached. Metadata
 * is looked up in two ways: by a base name without extension, or by the full file name with the
 * metadata suffix added, and a caller has to keep to the form its file was stored under. Relative
 * paths are resolved through AbsolutePath before the disk is touched.
 */
#include "publisher/core/assets/AssetCache.h"

// The cache on disk: status codes and the content-type table, names, metadata files and the
// cache operations.
//
// Sections:
//   - Status codes and the content-type table
//   1. Folders and names (UTF-16 units, the URL hash)
//   2. Metadata files
//   3. Cache operations (locate, up-to-date tests, delete, move, listing, times)

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "engine/log/Masking.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/text/Format.h"
#include "engine/text/Utf8.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/FileUtility.h"

namespace Mirelo::Assets {

namespace fs = std::filesystem;

// ---- Status codes and the content-type table -----------------------------------------------------

std::string_view AssetsRequestStatusCode::GetMessage(std::int32_t code) {
    // A code outside the list gives an empty text, so a caller can tell an unknown code from
    // UnknownError, which has a message of its own.
    switch (code) {
        case Success: return "Loading the resource has loaded successfully.";
        case UnknownError: return "Unknown assets request error.";
        case ResourceSaveFailed: return "Unknown error while saving the resource on disk.";
        case NoSpaceOnDisk: return "Not enough space on disk to save the resource.";
        case ResourceLoadFailed: return "Unknown error while loading the resource to memory.";
        case BadWebRequest: return "Invalid web request. Check settings of the resource variant in the config.";
        case WebRequestCanceled: return "Web request has been cancelled.";
        case AlreadyDownloading: return "Already downloading the assets resource by another request.";
        case ClientClosedRequest: return "Client closed the request.";
        case ServerError: return "Unknown server error.";
        default: return {};
    }
}

// Several downloader codes fall together: 100 and 102 both become ResourceSaveFailed, and 1, 2 and
// any unlisted number become UnknownError. ResourceLoadFailed, AlreadyDownloading and
// ClientClosedRequest do not come from here.
std::int32_t AssetsRequestStatusCode::AnalyzeFileDownloaderStatusCode(std::int32_t code) {
    switch (code) {
        case 0: return Success;
        case 1: return UnknownError;
        case 2: return UnknownError;
        case 100: return ResourceSaveFailed;
        case 101: return NoSpaceOnDisk;
        case 102: return ResourceSaveFailed;
        case 400: return BadWebRequest;
        case 401: return WebRequestCanceled;
        case 500: return ServerError;
        default: return UnknownError;
    }
}

// The match is exact and case-sensitive: "image/png" gives ".png", while "image/png; q=1" or
// "IMAGE/PNG" gives an empty extension. An empty extension is valid, and such a file is stored
// under its bare base name.
std::string_view ExtensionForContentType(std::string_view contentType) {
    if (contentType == "video/mp4") return ".mp4";
    if (contentType == "text/html") return ".html";
    if (contentType == "image/png") return ".png";
    if (contentType == "image/gif") return ".gif";
    if (contentType == "image/jpg" || contentType == "image/jpeg") return ".jpg";
    return {};
}

// An extension read from a metadata file is appended to a path, so only those that
// ExtensionForContentType can return are accepted. A new content type there needs its extension
// here too, or ReadMeta will ignore the metadata of such files.
bool IsKnownFileExtension(std::string_view extension) {
    return extension.empty() || extension == ".mp4" || extension == ".html" || extension == ".png" ||
           extension == ".gif" || extension == ".jpg";
}

// ---- 1. Folders and names ------------------------------------------------------------------------

namespace {

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The UTF-16 code units of a UTF-8 text; a malformed byte counts as U+FFFD, as a decoder
// replacing bad input would give.
std::vector<char16_t> Utf16Units(std::string_view text) {
    std::vector<char16_t> units;
    // A character takes at least as many UTF-8 bytes as UTF-16 units, so the byte count is enough
    // room and the vector does not grow.
    units.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t code = 0;
        std::size_t length = engine::DecodeUtf8(text, i, code, engine::Utf8Check::Structural);
        // A length of 0 marks a malformed byte. Setting it to 1 below is what moves the loop
        // forward; without it the same byte would be read for ever.
        if (length == 0) {
            code = 0xFFFD;
            length = 1;
        }
        // Characters above the 16-bit range become a surrogate pair. For U+1F600 the remainder is
        // 0xF600: its upper bits give 0xD83D and its lower ten bits 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}

// The parent part of a relative path ("a/b/c" -> "a/b"; "c" -> "").
std::string_view ParentOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// "a/b/name.ext" -> "a/b/name"; a dot in a folder name or a leading dot is not an extension.
std::string WithoutExtension(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // Only the last dot counts, so "a/pic.v2.png" becomes "a/pic.v2". In "a.b/pic" the dot lies
    // before the slash, and in "a/.pic" directly after it, so both come back whole.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
        dot == (slash == std::string_view::npos ? 0 : slash + 1)) {
        return std::string(path);
    }
    return std::string(path.substr(0, dot));
}

void WarnDeleteFailure(std::string_view path, const std::error_code& error) {
    Log::WarningFormat("Error while deleting file '{0}', because of IO Exception: {1} {2} Please report if this issue "
                       "persists.",
                       path, error.value(), error.message());
}

// Deletes regular files only, so a folder of that name is left alone. A missing file or a path
// outside the cache folder is passed over silently; a failed removal is logged and not reported to
// the caller.
void DeleteOne(std::string_view relativePath) {
    auto absolute = AssetCache::AbsolutePath(relativePath);
    if (!absolute) return;
    std::error_code error;
    if (!fs::is_regular_file(*absolute, error)) return;
    fs::remove(*absolute, error);
    if (error) WarnDeleteFailure(relativePath, error);
}

// Moves a file and its metadata file; false, with the file left where it was, when either
// path leaves the cache folder or the file cannot be moved.
bool MoveWithMeta(std::string_view file, std::string_view newFile, std::string_view meta, std::string_view newMeta) {
    auto from = AssetCache::AbsolutePath(file);
    auto to = AssetCache::AbsolutePath(newFile);
    auto fromMeta = AssetCache::AbsolutePath(meta);
    auto toMeta = AssetCache::AbsolutePath(newMeta);
    if (!from || !to || !fromMeta || !toMeta) return false;
    std::error_code error;
    // The error of this call is not looked at, because the rename below overwrites it and fails by
    // itself when the target folder is missing. The rename replaces a file that already has the
    // new name.
    fs::create_directories(to->parent_path(), error);
    fs::rename(*from, *to, error);
    if (error) return false;
    fs::rename(*fromMeta, *toMeta, error);
    return !error;
}

// False also for a path that leaves the cache folder, so callers need no separate test for that.
bool IsFile(std::string_view relativePath) {
    auto absolute = AssetCache::AbsolutePath(relativePath);
    std::error_code error;
    return absolute && fs::is_regular_file(*absolute, error);
}

std::chrono::system_clock::time_point ToTimePoint(const timespec& time) {
    // The cast is needed because the system clock's tick may be coarser than a nanosecond; the
    // excess digits are cut off.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(time.tv_sec) +
                                                                        std::chrono::nanoseconds(time.tv_nsec)));
}

}  // namespace

fs::path AssetCache::PersistentDataPath() {
    // The publisher's stored path is preferred and the engine is asked only while that is empty.
    // The choice is made anew at each call, so the cache root follows the stored path once it is
    // set.
    const std::string& cached = Mirelo::Application::PersistentDataPath();
    return cached.empty() ? engine::Application::persistentDataPath() : engine::PathFromUtf8(cached);
}

fs::path AssetCache::StreamingAssetsPath() {
    const std::string& cached = Mirelo::Application::StreamingAssetsPath();
    return cached.empty() ? engine::Application::streamingAssetsPath() : engine::PathFromUtf8(cached);
}

// The one gate between relative names and the disk. It gives an error instead of a path when the
// name would lead out of the persistent data folder, and callers have to test the result before
// using it.
engine::Result<fs::path> AssetCache::AbsolutePath(std::string_view relativePath) {
    return engine::SafeJoin(PersistentDataPath(), relativePath);
}

// Units at even positions feed h1 and those at odd positions h2, with unsigned arithmetic that
// wraps at 32 bits; a zero unit ends the text. For "a", h1 becomes 177604, h2 stays 5381 and the
// result is 372029373. The value is part of file names on disk, so any change to this calculation
// makes files cached earlier impossible to find.
std::int32_t AssetCache::UrlHash(std::string_view url) {
    const std::vector<char16_t> units = Utf16Units(url);
    std::uint32_t h1 = 5381;
    std::uint32_t h2 = 5381;
    for (std::size_t i = 0; i < units.size(); i += 2) {
        if (units[i] == 0) break;
        h1 = (h1 * 33u) ^ units[i];
        if (i + 1 >= units.size() || units[i + 1] == 0) break;
        h2 = (h2 * 33u) ^ units[i + 1];
    }
    return static_cast<std::int32_t>(h1 + h2 * 1566083941u);
}

std::string AssetCache::TemporaryBaseName(std::string_view url) {
    std::string_view name = url;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    // The name is part of the address, so it is outside input: characters that a path must
    // not hold become "_" (the hash still tells addresses apart).
    std::string safe(name);
    for (char& c : safe) {
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    // The hash covers the whole address, including folders and query, so "x/pic.png" and
    // "y/pic.png" get different numbers although both names start with "pic".
    const std::int32_t hash = UrlHash(url);
    // The most negative value has no positive counterpart and stays as it is.
    const std::int64_t magnitude =
        hash == INT32_MIN ? static_cast<std::int64_t>(hash) : std::llabs(static_cast<std::int64_t>(hash));
    return std::string(TemporaryResourcesFolder) + "/" + safe + "_" + std::to_string(magnitude);
}

// ---- 2. Metadata files ---------------------------------------------------------------------------

void AssetCache::CreateFileMeta(std::string_view path, std::uint32_t version, std::string_view mimeType,
                                std::string_view fileExtension) {
    // The file has to be in place before its metadata is written. Unlike the lookups, which answer
    // with an empty result, this method throws on a missing file, a refused path or a failed
    // write.
    if (!IsFile(path)) {
        throw InvalidOperationException("Meta file cannot be created for non existing file: \"" + std::string(path) +
                                        "\".");
    }
    AssetMetadata meta{version, std::string(mimeType), std::string(fileExtension)};
    auto absolute = AbsolutePath(std::string(path) + std::string(MetaExtension));
    if (!absolute) throw InvalidOperationException(absolute.error());
    auto written = engine::Files::WriteText(*absolute, Json::SerializeToString(meta));
    if (!written) throw InvalidOperationException(written.error());
}

// Gives nothing for metadata that is missing, unreadable, malformed or has an unknown extension,
// and callers then treat the file as not cached. A missing or malformed file is passed over
// without a warning.
std::optional<AssetMetadata> AssetCache::ReadMeta(std::string_view metaPath) {
    auto absolute = AbsolutePath(metaPath);
    if (!absolute || !engine::Files::IsFile(*absolute)) return std::nullopt;
    // A metadata file is tiny; anything large is not one of ours.
    auto text = engine::Files::ReadText(*absolute, 64 * 1024);
    if (!text) {
        Log::WarningFormat("Could not read meta file due to unknown IO exception: {0} {1}. Please report if this "
                           "issue persists.",
                           0, text.error());
        return std::nullopt;
    }
    auto meta = Json::TryDeserializeFromString<AssetMetadata>(*text);
    if (!meta) return std::nullopt;
    if (!IsKnownFileExtension(meta->fileExtension)) {
        Log::WarningFormat("The meta file '{0}' names an unknown file extension and is ignored.", metaPath);
        return std::nullopt;
    }
    return std::move(meta).value();
}

// ---- 3. Cache operations -------------------------------------------------------------------------

AssetCache::LocatedFile AssetCache::GetTemporaryCachePathForUrl(std::string_view url) {
    // The metadata has to be found first, because the extension stands only there. Without it the
    // bare base path is returned, so the caller must test the metadata before taking the path for
    // an existing file.
    const std::string base = TemporaryBaseName(url);
    auto absoluteMeta = AbsolutePath(base + std::string(MetaExtension));
    if (!absoluteMeta) return {base, std::nullopt};
    std::error_code error;
    if (!fs::exists(*absoluteMeta, error)) return {base, std::nullopt};
    // Tested apart from ReadMeta so that a denied permission is logged with the address it
    // concerns, in masked form; the outcome is the same as for missing metadata.
    if (::access(absoluteMeta->c_str(), R_OK) != 0) {
        Log::WarningFormat("{0}: {1} for url `{2}` during cache retrieval.", "UnauthorizedAccessException",
                           "Access to the path is denied.", engine::MaskUrl(url));
        return {base, std::nullopt};
    }
    auto meta = ReadMeta(base + std::string(MetaExtension));
    if (!meta) return {base, std::nullopt};
    return {base + meta->fileExtension, std::move(meta)};
}

AssetCache::CachedFile AssetCache::GetCachedFilePathForUrl(std::string_view url, std::uint32_t version) {
    LocatedFile located = GetTemporaryCachePathForUrl(url);
    // No path means that nothing usable is cached. A path with false means that the file is there
    // but too old: with version 3 stored and 5 required the caller gets the path and false, with 7
    // stored the path, true and a warning.
    if (!located.metadata || !IsFile(located.path)) return {std::nullopt, false};
    if (located.metadata->fileVersion > version) {
        Log::WarningFormat("Cached resource for URL '{0}' version is higher than required. It can cause unexpected "
                           "error in future updates.",
                           engine::MaskUrl(url));
    }
    return {located.path, located.metadata->fileVersion >= version};
}

// The same lookup as for an address, but for a base path the caller already has. It does not check
// that the file itself exists, which is why its callers here test IsFile as well.
AssetCache::LocatedFile AssetCache::LocateCachedFile(std::string_view basePath) {
    auto meta = ReadMeta(std::string(basePath) + std::string(MetaExtension));
    if (!meta) return {std::string(basePath), std::nullopt};
    return {std::string(basePath) + meta->fileExtension, std::move(meta)};
}

bool AssetCache::IsCachedFileUpToDate(std::string_view basePath, std::uint32_t requiredVersion) {
    const LocatedFile located = LocateCachedFile(basePath);
    if (!located.metadata || !IsFile(located.path)) return false;
    if (located.metadata->fileVersion > requiredVersion) {
        Log::WarningFormat("Cached resource '{0}' version is higher than required. It can cause unexpected error in "
                           "future updates.",
                           located.path);
    }
    // A newer file satisfies an older requirement: stored 7 against required 5 is up to date
    // despite the warning, stored 4 is not.
    return located.metadata->fileVersion >= requiredVersion;
}

bool AssetCache::MoveCachedFile(std::string_view oldBasePath, std::string_view newBasePath) {
    const LocatedFile located = LocateCachedFile(oldBasePath);
    if (!located.metadata || !IsFile(located.path)) return false;
    // Both base paths come without an extension, and the one in the metadata goes onto the new
    // name. Moving "t/pic_1" to "r/pic" with ".png" renames "t/pic_1.png" to "r/pic.png" and takes
    // the metadata along.
    return MoveWithMeta(located.path, std::string(newBasePath) + located.metadata->fileExtension,
                        std::string(oldBasePath) + std::string(MetaExtension),
                        std::string(newBasePath) + std::string(MetaExtension));
}

// Expects the full file name, extension included, and metadata named after it. The extension
// inside the metadata is not appended here, in contrast to IsCachedFileUpToDate.
bool AssetCache::IsCachedVersionUpToDate(std::string_view path, std::uint32_t requiredVersion) {
    const std::string metaPath = std::string(path) + std::string(MetaExtension);
    if (!IsFile(path) || !IsFile(metaPath)) return false;
    auto meta = ReadMeta(metaPath);
    if (!meta) {
        Log::WarningFormat("Checking version of file {0}, but it does not exist!", path);
        return false;
    }
    if (meta->fileVersion > requiredVersion) {
        Log::WarningFormat("Cached resource '{0}' version is higher than required. It can cause unexpected error in "
                           "future updates.",
                           path);
    }
    return meta->fileVersion >= requiredVersion;
}

void AssetCache::DeleteFile(std::string_view path, bool deleteEmptyParentDirectories) {
    if (!AbsolutePath(path)) {
        Log::WarningFormat("Refused to delete '{0}': the path leaves the cache folder.", path);
        return;
    }
    const std::string metaPath = std::string(path) + std::string(MetaExtension);
    // Covers both ways of naming metadata: for "a/pic.png" the suffix is first tried on the full
    // name, then on "a/pic". The metadata goes before the file, so an interruption in between
    // leaves a file that no longer counts as cached.
    if (IsFile(metaPath)) {
        DeleteOne(metaPath);
    } else {
        const std::string siblingMeta = WithoutExtension(path) + std::string(MetaExtension);
        if (IsFile(siblingMeta)) DeleteOne(siblingMeta);
    }
    DeleteOne(path);
    if (!deleteEmptyParentDirectories) return;
    // Climbs from the file's folder upwards: after "a/b/pic.png" it tries "a/b" and then "a". A
    // folder that is already gone is skipped, and the first one that still holds something ends
    // the climb.
    for (std::string_view folder = ParentOf(path); !folder.empty(); folder = ParentOf(folder)) {
        auto absolute = AbsolutePath(folder);
        if (!absolute) return;
        std::error_code error;
        if (!fs::is_directory(*absolute, error)) continue;
        if (!fs::is_empty(*absolute, error) || error) return;
        // Removes only an empty folder, so a file written into it after the test above makes this
        // fail and the climb stop, with nothing lost.
        fs::remove(*absolute, error);
        if (error) return;
    }
}

bool AssetCache::MoveFile(std::string_view oldPath, std::string_view newPath) {
    const std::string oldMeta = std::string(oldPath) + std::string(MetaExtension);
    // Both files must exist, so a file without metadata is not moved. The new path has to carry
    // its own extension, as the metadata is moved unchanged and not consulted.
    if (!IsFile(oldPath) || !IsFile(oldMeta)) return false;
    return MoveWithMeta(oldPath, newPath, oldMeta, std::string(newPath) + std::string(MetaExtension));
}

std::optional<std::vector<AssetCache::ListedFile>> AssetCache::GetFilesInDirectory(std::string_view folder) {
    std::vector<ListedFile> files;
    auto absolute = AbsolutePath(folder);
    // A folder that is refused or missing gives an empty list, while a read failure further down
    // gives no list at all, so that a caller does not take a partial list for the whole cache.
    if (!absolute) return files;
    std::error_code error;
    if (!fs::is_directory(*absolute, error)) return files;
    // The relative names below are worked out from the text of the paths alone, so the root is
    // brought into normal form first.
    const fs::path root = PersistentDataPath().lexically_normal();
    fs::recursive_directory_iterator it(*absolute, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Links are left out, and the iterator does not descend into linked folders either, so the
        // list keeps to files that really lie under this folder.
        if (it->is_symlink(error) || !it->is_regular_file(error)) continue;
        const std::string name = engine::PathToUtf8(it->path().filename());
        if (!EndsWith(name, MetaExtension)) continue;
        auto text = engine::Files::ReadText(it->path(), 64 * 1024);
        if (!text) {
            Log::WarningFormat("Could not read meta file due to unknown IO exception: {0} {1}. Please report if this "
                               "issue persists.",
                               0, text.error());
            return std::nullopt;
        }
        // An empty metadata file names nothing usable and is left out without a warning.
        if (text->empty()) continue;
        std::string relative = engine::PathToUtf8(it->path().lexically_relative(root));
        while (EndsWith(relative, MetaExtension)) relative.resize(relative.size() - MetaExtension.size());
        std::string extension;
        if (auto meta = Json::TryDeserializeFromString<AssetMetadata>(*text);
            meta && IsKnownFileExtension(meta->fileExtension)) {
            extension = meta->fileExtension;
        } else {
            Log::WarningFormat("The meta file '{0}' cannot be read and is listed without an extension.", relative);
        }
        // The first name has the extension and the second does not: "r/pic.png" and "r/pic". With
        // unreadable metadata both are the same, and the entry stays visible to the caller.
        files.push_back(ListedFile{relative + extension, relative});
    }
    // A failed step turns the iterator into the end iterator, so the loop finishes as if complete
    // and only this test tells the two apart.
    if (error) {
        Log::WarningFormat("Could not read meta file due to unknown IO exception: {0} {1}. Please report if this issue "
                           "persists.",
                           error.value(), error.message());
        return std::nullopt;
    }
    return files;
}

std::optional<std::chrono::system_clock::time_point> AssetCache::LastUseTime(std::string_view path) {
    auto absolute = AbsolutePath(path);
    if (!absolute) return std::nullopt;
    struct stat info {};
    if (::stat(absolute->c_str(), &info) != 0) return std::nullopt;
    // Access times are not updated on every read on many mounts, so the later of access and write
    // time is used; a fresh file then counts as used when it was written.
    return std::max(ToTimePoint(info.st_atim), ToTimePoint(info.st_mtim));
}

void AssetCache::TouchAccessTime(std::string_view path) {
    auto absolute = AbsolutePath(path);
    if (!absolute) return;
    // The first entry is the access time, set to now, and the second the write time, left alone. A
    // file written at 10:00 and touched at 12:00 gets 12:00 from LastUseTime. A failure is
    // ignored, and the file then merely looks older.
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, absolute->c_str(), times, 0);
}

}  // namespace Mirelo::Assets
