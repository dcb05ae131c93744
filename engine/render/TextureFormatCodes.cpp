/*
 * Translates between outside format codes and TextureFormat by a linear search of one table, so
 * the two directions agree as long as no code or format is listed twice.
 */
#include "engine/render/TextureFormatCodes.h"

#include <array>
#include <utility>

namespace engine {

namespace {

// A cast can't replace the table: R8 is 7 in the enum but 63 here. Raise the 11 with each added
// row.
constexpr std::array<std::pair<int, TextureFormat>, 11> kCodes{{
    {1, TextureFormat::Alpha8},
    {3, TextureFormat::RGB24},
    {4, TextureFormat::RGBA32},
    {5, TextureFormat::ARGB32},
    {7, TextureFormat::RGB565},
    {13, TextureFormat::RGBA4444},
    {14, TextureFormat::BGRA32},
    {18, TextureFormat::RFloat},
    {20, TextureFormat::RGBAFloat},
    {63, TextureFormat::R8},
    {kTextureFormatCodeRG32, TextureFormat::RG32},
}};

}  // namespace

std::optional<TextureFormat> TextureFormatFromCode(int code) {
    for (const auto& [known, format] : kCodes) {
        if (known == code) return format;
    }
    return std::nullopt;
}

int TextureFormatCode(TextureFormat format) {
    for (const auto& [code, known] : kCodes) {
        if (known == format) return code;
    }
    // Every engine format is in the table (the test of this file checks it).
    return 0;
}

}  // namespace engine
