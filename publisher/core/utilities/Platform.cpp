/*
 * Reads the platform number from a packaged text resource on first request, keeps it, and maps
 * numbers to display names. The reader and the kept number share one state behind a mutex.
 * Replacing the reader or reloading only drops the number; the next Current call does the reading.
 */
#include "publisher/core/utilities/Platform.h"

#include <array>
#include <atomic>
#include <mutex>

#include "publisher/core/json/JsonValueText.h"
#include "publisher/core/utilities/FileUtility.h"

namespace Mirelo {

namespace {

struct State {
    std::mutex mutex;
    Platform::ResourceReader reader;
    std::optional<int> current;
};

State& PlatformState() {
    static State state;
    return state;
}

std::optional<std::string> ReadPackaged(std::string_view name) {
    return FileUtility::ReadTextFile(name, TargetDirectory::StreamingAssets);
}

// The position is the stored number, 0 for Android up to 11 for Dedicated Server, so reordering
// would rename existing builds.
constexpr std::array<std::string_view, 12> kNames = {
    "Android", "iOS",      "tvOS",      "WebGL",           "WindowsStandalone", "macOS",
    "Linux",   "WSAPlayer", "Amazon",   "SamsungTV",       "Nintendo Switch",   "Dedicated Server"};

}  // namespace

void Platform::SetResourceReader(ResourceReader reader) {
    State& s = PlatformState();
    std::lock_guard lock(s.mutex);
    s.reader = std::move(reader);
    s.current.reset();
}

int Platform::Current() {
    State& s = PlatformState();
    std::lock_guard lock(s.mutex);
    if (!s.current) {
        // The reader runs with the lock held, so it must not call Current, Reload or
        // SetResourceReader itself.
        const auto text = s.reader ? s.reader(ResourcePath) : ReadPackaged(ResourcePath);
        int value = -1;
        // The -1 is kept like a real number, so a missing resource is not looked for again until
        // Reload or a new reader.
        if (!text || !JsonValueText::ParseInteger(*text, value)) value = -1;
        s.current = value;
    }
    return *s.current;
}

void Platform::Reload() {
    State& s = PlatformState();
    std::lock_guard lock(s.mutex);
    s.current.reset();
}

std::string Platform::PlatformName(int platform) {
    if (platform < 0 || platform >= static_cast<int>(kNames.size())) return "Unknown";
    return std::string(kNames[static_cast<std::size_t>(platform)]);
}

std::string Platform::CurrentPlatformName() { return PlatformName(Current()); }

}  // namespace Mirelo
