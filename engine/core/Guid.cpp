/*
 * Creates, prints and parses 16-byte identifiers. Bytes are kept in the order their digits appear
 * in the text, so ToString and Parse undo each other without any byte swapping. Parse reports
 * malformed text through a failed Result.
 */
#include "engine/core/Guid.h"

#include <openssl/rand.h>

#include <random>

namespace engine {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Guid Guid::NewGuid() {
    Guid guid;
    if (RAND_bytes(guid.bytes.data(), static_cast<int>(guid.bytes.size())) != 1) {
        // The secure source failing is all but unheard of; the operating system's random
        // device still gives identifiers that do not collide.
        std::random_device device;
        for (auto& byte : guid.bytes) byte = static_cast<std::uint8_t>(device());
    }
    // Replaces only the high four bits, so 0xAB becomes 0x4B.
    guid.bytes[6] = static_cast<std::uint8_t>((guid.bytes[6] & 0x0F) | 0x40);  // version 4
    // Replaces only the top two bits, so 0xFF becomes 0xBF.
    guid.bytes[8] = static_cast<std::uint8_t>((guid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return guid;
}

std::string Guid::ToString() const {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each byte prints two digits, so these positions put dashes after 8, 12, 16 and 20
        // digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHexDigits[bytes[i] >> 4]);
        text.push_back(kHexDigits[bytes[i] & 0x0F]);
    }
    return text;
}

Result<Guid> Guid::Parse(std::string_view text) {
    // Braces are accepted only around the dashed form; 32 bare digits in braces fail the length
    // check.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    const bool dashed = text.size() == 36;
    if (!dashed && text.size() != 32) {
        return Result<Guid>::Fail("not a GUID: wrong length");
    }
    Guid guid;
    std::size_t digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (dashed && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (text[i] != '-') return Result<Guid>::Fail("not a GUID: a group separator is missing");
            continue;
        }
        const int value = HexValue(text[i]);
        if (value < 0) return Result<Guid>::Fail("not a GUID: not a hexadecimal digit");
        auto& byte = guid.bytes[digit / 2];
        // The first digit of a pair sets the high half and clears the low one, then the second
        // fills it: "a7" gives 0xA0, then 0xA7. Dashes do not advance the digit count, so both
        // accepted lengths fill exactly 16 bytes.
        byte = static_cast<std::uint8_t>(digit % 2 == 0 ? value << 4 : byte | value);
        ++digit;
    }
    return guid;
}

}  // namespace engine
