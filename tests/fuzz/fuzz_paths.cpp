// Path checks of names read from outside: engine::SafeJoin and the publisher's
// FileUtility::IsSafeRelativePath. A name either stays inside the folder or is refused.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/resources/Files.h"
#include "publisher/core/utilities/FileUtility.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("hole-fuzz-paths-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "inside");
        std::error_code ignored;
        std::filesystem::create_directory_symlink("/", path / "escape", ignored);
        return std::filesystem::canonical(path);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string_view name = fuzz::Text(data, size);
    const std::filesystem::path folder = Folder();
    auto joined = engine::SafeJoin(folder, name);
    if (joined.ok()) {
        // An accepted name never leads outside the folder.
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(joined.value());
        const auto [end, unused] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
        (void)unused;
        if (end != folder.end()) std::abort();
    }
    (void)Mirelo::FileUtility::IsSafeRelativePath(name);
    (void)Mirelo::FileUtility::IsPlainName(name);
    return 0;
}
