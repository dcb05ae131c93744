#pragma once
// File helpers on std::filesystem: UTF-8 text to paths and back, the one rule for building a
// path from outside input (SafeJoin), and whole-file reads and writes that report failures as
// values.
//
// Sections:
//   1. UTF-8 paths
//   2. SafeJoin
//   3. Files (read, write, exists)

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

// ---- 1. UTF-8 paths ---------------------------------------------------------------------

std::filesystem::path PathFromUtf8(std::string_view text);
std::string PathToUtf8(const std::filesystem::path& path);

// ---- 2. SafeJoin ------------------------------------------------------------------------

// `folder` / `relativeName`, for a name that may come from outside (a save, a download, a
// configuration value, an asset name). Refused: an empty name, an absolute one, any ".."
// component, a backslash or NUL, and anything that resolves outside `folder` once symbolic
// links are followed. The name uses '/' between folders.
Result<std::filesystem::path> SafeJoin(const std::filesystem::path& folder, std::string_view relativeName);

// ---- 3. Files ---------------------------------------------------------------------------

class Files {
public:
    static constexpr std::size_t kDefaultMaxRead = 64u * 1024u * 1024u;

    // The whole file; fails when it is missing, unreadable or larger than `maxBytes`.
    static Result<std::string> ReadText(const std::filesystem::path& path, std::size_t maxBytes = kDefaultMaxRead);
    static Result<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& path,
                                                       std::size_t maxBytes = kDefaultMaxRead);
    // Creates or replaces the file, making its folder first. The data goes to a temporary file
    // beside it that is then renamed over the old one, so a crash mid-write leaves either the
    // old file or the new one, never half of one.
    static Result<void> WriteText(const std::filesystem::path& path, std::string_view text);
    static Result<void> WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

    static bool IsFile(const std::filesystem::path& path);
};

}  // namespace engine
