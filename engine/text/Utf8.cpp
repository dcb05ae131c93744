/*
 * Converts between UTF-8 bytes and code points one at a time and keeps no state. A caller walks a
 * text by adding each returned length to its index, and must handle a length of 0 itself, since
 * that would not advance it.
 */
#include "engine/text/Utf8.h"

namespace engine {

std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp, Utf8Check check) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length;
    std::uint32_t smallest;
    // The lead byte's high bits give the length and its low bits start the value. C3 A9 starts as
    // 3, then (3 << 6) | 0x29 gives U+00E9.
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, smallest = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, smallest = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop, so a sequence cut off by the end of the text is not read past it.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 has a valid shape but decodes to 0, below the 0x80 that needs two bytes, so Strict
    // refuses it.
    if (check == Utf8Check::Strict && (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    return length;
}

void AppendUtf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace engine
