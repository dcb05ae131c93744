/*
 * Turns the stored UTF-8 JSON text into request bytes and the matching header value. Both methods
 * branch on the same encoding_, so the declared charset agrees with the body.
 */
#include "publisher/core/json/JsonHttpContent.h"

#include <cstdint>

namespace Mirelo {

std::string JsonHttpContent::Body() const {
    if (encoding_ == JsonContentEncoding::Utf8) return text_;
    // The serializer writes valid UTF-8 only (other bytes become the replacement character),
    // so every sequence here decodes.
    std::string out;
    // Two output bytes per input byte is the upper bound, reached by ASCII and by four-byte
    // sequences.
    out.reserve(text_.size() * 2);
    // Appends one 16-bit unit low byte first; no byte order mark is written.
    auto unit = [&](std::uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < text_.size();) {
        const auto b0 = static_cast<unsigned char>(text_[i]);
        std::uint32_t cp = b0;
        std::size_t length = 1;
        if ((b0 & 0xE0) == 0xC0) cp = b0 & 0x1F, length = 2;
        else if ((b0 & 0xF0) == 0xE0) cp = b0 & 0x0F, length = 3;
        else if ((b0 & 0xF8) == 0xF0) cp = b0 & 0x07, length = 4;
        // The size check keeps a sequence cut off at the end from reading past the text.
        for (std::size_t k = 1; k < length && i + k < text_.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text_[i + k]) & 0x3F);
        // Code points above the 16-bit range need a surrogate pair: U+1F600 leaves 0xF600, giving
        // 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += length;
    }
    return out;
}

std::string JsonHttpContent::ContentType() const {
    return std::string(MediaType) + (encoding_ == JsonContentEncoding::Utf8 ? "; charset=utf-8" : "; charset=utf-16");
}

}  // namespace Mirelo
