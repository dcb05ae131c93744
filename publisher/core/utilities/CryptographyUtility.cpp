/*
 * Hashes bytes with OpenSSL's one-shot digest call and spells the result in hexadecimal; the text
 * overload hands over its bytes unchanged.
 */
#include "publisher/core/utilities/CryptographyUtility.h"

#include <openssl/evp.h>

namespace Mirelo {

std::string CryptographyUtility::MD5(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty string.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: 0x4f becomes "4f".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

std::string CryptographyUtility::MD5(std::string_view text) {
    return MD5(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace Mirelo
