/*
 * Tallies haptic requests by kind, remembers the last one and writes each to the debug log. Play,
 * count and the name lookup share one index conversion, so an out-of-range kind is treated as None
 * throughout. The tallies live in one static record without a lock.
 */
#include "engine/device/Haptics.h"

#include <array>
#include <string>

#include "engine/log/Debug.h"

namespace engine {

namespace {

// Row order must match the numbers, because names are looked up by position.
constexpr EnumEntry kKindNames[] = {{"Selection", 0},   {"Success", 1},      {"Warning", 2},     {"Failure", 3},
                                    {"LightImpact", 4}, {"MediumImpact", 5}, {"HeavyImpact", 6}, {"None", 7}};
constexpr std::size_t kKindCount = std::size(kKindNames);

struct HapticCounts {
    std::array<int, kKindCount> perKind{};
    int vibrations = 0;
    HapticKind last = HapticKind::None;
};

HapticCounts& Counts() {
    static HapticCounts counts;
    return counts;
}

// A kind from outside data may hold any number; it is counted as None rather than indexing
// past the table.
std::size_t IndexOf(HapticKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < kKindCount ? i : static_cast<std::size_t>(HapticKind::None);
}

}  // namespace

// The argument only selects the overload by type; its value is ignored.
std::span<const EnumEntry> EnumNamesOf(HapticKind) { return kKindNames; }

std::string_view HapticKindName(HapticKind kind) { return kKindNames[IndexOf(kind)].name; }

void Haptics::Play(HapticKind kind) {
    const std::size_t i = IndexOf(kind);
    Counts().perKind[i] += 1;
    Counts().last = static_cast<HapticKind>(i);
    Debug::LogDebug("Haptic: " + std::string(kKindNames[i].name));
}

void Haptics::Vibrate() {
    Counts().vibrations += 1;
    Debug::LogDebug("Haptic: vibrate");
}

int Haptics::count(HapticKind kind) { return Counts().perKind[IndexOf(kind)]; }

int Haptics::vibrateCount() { return Counts().vibrations; }

// Plays of None count as well: two Success, one None and one Vibrate give 4.
int Haptics::totalCount() {
    int total = Counts().vibrations;
    for (int n : Counts().perKind) total += n;
    return total;
}

// None means either that nothing has played since the reset or that None was played last; Vibrate
// leaves this unchanged.
HapticKind Haptics::lastKind() { return Counts().last; }

void Haptics::ResetForTests() { Counts() = HapticCounts{}; }

}  // namespace engine
