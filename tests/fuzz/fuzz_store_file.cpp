// Preference-store files (engine::PreferenceStore::Open): any file at the store's place opens
// as a store, or is set aside and replaced, or fails with an error; never a crash.
// With HOLE_FUZZ_SEED=<file> set, the target first writes a valid store there (a seed).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/storage/PreferenceStore.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("hole-fuzz-store-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    if (const char* seed = std::getenv("HOLE_FUZZ_SEED")) {
        auto store = engine::PreferenceStore::Open(seed);
        if (store.ok()) {
            store.value()->SetInt("level", 12);
            store.value()->SetFloat("volume", 0.5f);
            store.value()->SetString("name", "player one");
            store.value()->Save();
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = Folder();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) std::filesystem::remove_all(entry, ignored);
    const std::filesystem::path file = folder / "prefs.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto store = engine::PreferenceStore::Open(file);
    if (store.ok()) {
        (void)store.value()->GetInt("level");
        (void)store.value()->GetFloat("volume");
        (void)store.value()->GetString("name");
        store.value()->SetInt("level", 13);
        (void)store.value()->Save();
    }
    return 0;
}
