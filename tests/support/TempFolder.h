#pragma once
// TempFolder: a fresh, empty folder under the system's temporary folder, named after a prefix,
// the process and a counter (so parallel test processes and repeated tests never share one),
// and removed with everything in it when the TempFolder goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::testing {

class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "hole-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    operator const std::filesystem::path&() const { return path_; }  // NOLINT: used as a path

private:
    std::filesystem::path path_;
};

}  // namespace engine::testing
