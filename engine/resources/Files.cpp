/*
 * Converts paths to and from UTF-8, joins outside names to a folder, and reads or writes whole
 * files, returning failures as results. SafeJoin first judges the name as text and then the real
 * location on disk, since either check alone would miss cases. Both read functions share ReadWhole
 * and both write functions share WriteWhole, so size limits and replacement behave the same for
 * text and bytes.
 */
#include "engine/resources/Files.h"

#include <fstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

// ---- 1. UTF-8 paths ---------------------------------------------------------------------

fs::path PathFromUtf8(std::string_view text) {
    // Copying into char8_t makes the path constructor take the bytes as UTF-8; plain char would
    // mean the system's native encoding. Nothing is validated here.
    std::u8string wide(text.begin(), text.end());
    return fs::path(wide);
}

std::string PathToUtf8(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// ---- 2. SafeJoin ------------------------------------------------------------------------

namespace {

Result<fs::path> Refuse(std::string_view name, const char* why) {
    return Result<fs::path>::Fail("the path \"" + std::string(name) + "\" is refused: " + why);
}

// True when `inner` is `outer` or lies below it (both normal, same form).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    // Compares whole components, not characters: "/data/ab" is not within "/data/a", although the
    // text begins the same.
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        // "/data/a/" ends in an empty component, which "/data/a/x" could not match.
        if (o->empty()) continue;  // a trailing separator of the folder
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

Result<fs::path> SafeJoin(const fs::path& folder, std::string_view name) {
    if (name.empty()) return Refuse(name, "it is empty");
    if (name.find('\0') != std::string_view::npos) return Refuse("(with NUL)", "it contains a NUL character");
    // A backslash is an ordinary name character here but a separator elsewhere; refusing it
    // keeps one name meaning one place on every system.
    if (name.find('\\') != std::string_view::npos) return Refuse(name, "it contains a backslash");
    // Joining an absolute path with the / operator would discard the folder altogether.
    if (name.front() == '/') return Refuse(name, "it is absolute");
    fs::path relative = PathFromUtf8(name);
    if (relative.is_absolute() || relative.has_root_name()) return Refuse(name, "it is absolute");
    // Any ".." is refused, even in "a/../b", which would stay inside.
    for (const fs::path& part : relative)
        if (part == "..") return Refuse(name, "it climbs out with \"..\"");

    const fs::path base = folder.lexically_normal();
    fs::path joined = (base / relative).lexically_normal();
    if (!IsWithin(joined, base)) return Refuse(name, "it lies outside its folder");

    // Symbolic links inside the folder may point anywhere; the real location must stay inside.
    std::error_code ec;
    // Resolves the part that exists and keeps the rest as written, so a name for a file yet to be
    // created passes too. The folder is resolved as well, since it may itself be reached through a
    // link.
    fs::path realBase = fs::weakly_canonical(base, ec);
    if (ec) return Result<fs::path>::Fail("the folder \"" + PathToUtf8(base) + "\" cannot be resolved: " + ec.message());
    fs::path realJoined = fs::weakly_canonical(joined, ec);
    if (ec) return Refuse(name, "it cannot be resolved");
    if (!IsWithin(realJoined, realBase)) return Refuse(name, "it resolves outside its folder");
    return joined;
}

// ---- 3. Files ---------------------------------------------------------------------------

namespace {

template <class Buffer>
Result<Buffer> ReadWhole(const fs::path& path, std::size_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return Result<Buffer>::Fail("\"" + PathToUtf8(path) + "\" is not a readable file");
    const auto size = fs::file_size(path, ec);
    if (ec) return Result<Buffer>::Fail("\"" + PathToUtf8(path) + "\" cannot be read: " + ec.message());
    // A file of exactly maxBytes is accepted. The test comes before the buffer is allocated.
    if (size > maxBytes) {
        return Result<Buffer>::Fail("\"" + PathToUtf8(path) + "\" is " + std::to_string(size) +
                                    " bytes, over the limit of " + std::to_string(maxBytes));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result<Buffer>::Fail("\"" + PathToUtf8(path) + "\" cannot be opened");
    Buffer data(static_cast<std::size_t>(size), typename Buffer::value_type{});
    if (size > 0) in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
    // The file may have shrunk since its size was taken; keep what was really read.
    data.resize(static_cast<std::size_t>(in.gcount() < 0 ? 0 : in.gcount()));
    // Reading past the end sets the eof and fail bits but not bad, so a file that shrank returns
    // its shorter content while a real read error fails.
    if (in.bad()) return Result<Buffer>::Fail("\"" + PathToUtf8(path) + "\" could not be read to the end");
    return data;
}

Result<void> WriteWhole(const fs::path& path, const char* data, std::size_t size) {
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) return Result<void>::Fail("the folder of \"" + PathToUtf8(path) + "\" cannot be made: " + ec.message());
    }
    // Appending gives "save.json.tmp" in the same folder, so the rename stays within one file
    // system, where it can replace the target in one step.
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return Result<void>::Fail("\"" + PathToUtf8(temporary) + "\" cannot be opened for writing");
        if (size > 0) out.write(data, static_cast<std::streamsize>(size));
        // Pushes out buffered data so that a full disk shows in the check below, while the old
        // file is still untouched. The enclosing block then closes the stream before the rename.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            return Result<void>::Fail("\"" + PathToUtf8(path) + "\" could not be written");
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        // A separate code, so that the clean-up does not overwrite the rename error reported
        // below.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Result<void>::Fail("\"" + PathToUtf8(path) + "\" could not be replaced: " + ec.message());
    }
    return Result<void>::Ok();
}

}  // namespace

Result<std::string> Files::ReadText(const fs::path& path, std::size_t maxBytes) {
    return ReadWhole<std::string>(path, maxBytes);
}

Result<std::vector<std::uint8_t>> Files::ReadBytes(const fs::path& path, std::size_t maxBytes) {
    return ReadWhole<std::vector<std::uint8_t>>(path, maxBytes);
}

Result<void> Files::WriteText(const fs::path& path, std::string_view text) {
    return WriteWhole(path, text.data(), text.size());
}

Result<void> Files::WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    return WriteWhole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The error_code form does not throw: a missing path, a folder and a failed query all give false.
bool Files::IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace engine
