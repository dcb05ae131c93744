/*
 * The constructor picks a path, empties it and creates it; the destructor deletes the tree,
 * dropping errors because it must not throw.
 */
#include "tests/support/TempFolder.h"

#include <unistd.h>

#include <atomic>
#include <system_error>

namespace engine::testing {

TempFolder::TempFolder(std::string_view prefix) {
    static std::atomic<int> next{0};
    path_ = std::filesystem::temp_directory_path() /
            (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
    std::error_code ignored;
    // A killed process whose id is now reused may have left files here.
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace engine::testing
