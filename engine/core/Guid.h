#pragma once
// Guid: a 128-bit identifier. New ones are random (version 4) from the secure random source;
// the text form is 36 characters, lower-case hexadecimal in groups 8-4-4-4-12.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

struct Guid {
    std::array<std::uint8_t, 16> bytes{};

    static Guid NewGuid();
    static Guid Empty() { return Guid{}; }

    // Reads the 8-4-4-4-12 form (either case, optionally in braces) or 32 bare hex digits.
    static Result<Guid> Parse(std::string_view text);

    bool IsEmpty() const { return *this == Guid{}; }
    std::string ToString() const;

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

}  // namespace engine
