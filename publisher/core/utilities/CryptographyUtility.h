#pragma once
// The MD5 digest that the configuration check compares against its build-time value. MD5 here
// detects a changed document; it is no protection against a deliberate change.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Mirelo {

class CryptographyUtility {
public:
    // 32 lower-case hexadecimal digits of the digest of the text's UTF-8 bytes.
    static std::string MD5(std::string_view text);
    static std::string MD5(std::span<const std::uint8_t> bytes);
};

}  // namespace Mirelo
