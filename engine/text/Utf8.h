#pragma once
// UTF-8 code points, one at a time, both ways.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

enum class Utf8Check {
    // Only the shape of a sequence: a lead byte, enough continuation bytes.
    Structural,
    // Also refuses overlong forms, surrogates and code points past U+10FFFF.
    Strict,
};

// Decodes the sequence that starts at `i` (which must be inside `text`) into `cp` and gives its
// length in bytes, or 0 when the bytes there are not UTF-8.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp, Utf8Check check = Utf8Check::Strict);

// Appends the UTF-8 form of `cp`.
void AppendUtf8(std::uint32_t cp, std::string& out);

}  // namespace engine
